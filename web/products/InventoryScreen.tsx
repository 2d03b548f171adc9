// The product list: search, category and stock filters, sorting (with a local
// store), paging by 20, the export, and the ways to add products.

import { keepPreviousData, useQuery, useQueryClient } from '@tanstack/react-query';
import { useRef, useState } from 'react';
import { useNavigate, useSearchParams } from 'react-router-dom';
import { inventoryApi } from '../cloud/endpoints';
import { useDesktop } from '../frame/contracts/desktop';
import { useCan } from '../frame/contracts/operator';
import { PageLayout } from '../frame/page-frame/PageLayout';
import { exportDataCsv } from '../store/screens/export-data';
import type { ProductView } from '../store-api/types';
import { ActionButton, Button } from '../ui/buttons';
import { DataTable, type Column, type Sort } from '../ui/DataTable';
import { Select, SearchInput } from '../ui/fields';
import { downloadBlob } from '../ui/files';
import { formatMoney } from '../ui/format';
import { Download } from '../ui/icons';
import { Modal } from '../ui/Modal';
import { EmptyState, LoadError } from '../ui/status';
import { useToast } from '../ui/toast';
import { FiltersMenu, ToolbarButton } from '../ui/toolbar';
import { Tooltip } from '../ui/tooltip';
import { useDebouncedValue } from '../ui/utils';
import { CategoriesDialog, categoryKey, type CategoryEntry } from './CategoriesDialog';
import { ImportProductsDialog } from './ImportProductsDialog';
import { createProductPayload, emptyProductForm } from './product-form-values';
import { ProductForm, type ProductFormHandle } from './ProductForm';
import { capitalise, failureText, looksLikeId, useLocalEngine, useRefresh, utcDay } from './screen-kit';
import { stockValue } from './stock';
import { StockBadge } from './StockMovements';

export const PAGE_SIZE = 20;
const FIRST_DIR: Record<string, Sort['dir']> = { name: 'asc', stock: 'asc', price: 'desc' };

/** The column sort after a header press: the same column flips, another starts at its own first direction. */
export function nextSort(current: Sort, key: string): Sort {
  if (current.key === key) return { key, dir: current.dir === 'asc' ? 'desc' : 'asc' };
  return { key, dir: FIRST_DIR[key] ?? 'asc' };
}

export function useCategories(enabled = true) {
  return useQuery({
    queryKey: ['inventory', 'categories'],
    queryFn: async () => ((await inventoryApi.categories()) as { categories?: CategoryEntry[] }).categories ?? [],
    enabled,
  });
}

/** Adds a category from a product form; its id (as text) goes back to the form. */
export function useAddCategory(): (name: string) => Promise<string> {
  const client = useQueryClient();
  const toast = useToast();
  return async (name: string) => {
    const created = (await inventoryApi.createCategory({ name })) as { id?: unknown; _id?: unknown };
    await client.invalidateQueries({ queryKey: ['inventory', 'categories'] });
    toast.success('Category added');
    const id = created?.id ?? created?._id;
    return id === undefined || id === null ? '' : String(id);
  };
}

function NewProductDialog({ open, onClose, categories }: { open: boolean; onClose: () => void; categories: { id: string; name: string }[] }) {
  const toast = useToast();
  const refresh = useRefresh('inventory');
  const addCategory = useAddCategory();
  const [saving, setSaving] = useState(false);
  const [generation, setGeneration] = useState(0);
  const handle = useRef<ProductFormHandle>(null);

  return (
    <Modal
      open={open}
      onClose={onClose}
      title="New product"
      width={720}
      description="Name, category, price and stock are needed. The rest can wait."
      footer={
        <>
          <Button type="button" $variant="secondary" disabled={saving} onClick={() => handle.current?.submitAndAddAnother()}>
            Save and add another
          </Button>
          <Button type="submit" form="add-product-form" disabled={saving}>
            {saving ? 'Saving...' : 'Add product'}
          </Button>
        </>
      }
    >
      <ProductForm
        key={generation}
        mode="create"
        formId="add-product-form"
        ownerButtons
        handleRef={handle}
        initialForm={emptyProductForm()}
        initialVariants={{ variations: [], variant_combinations: [] }}
        categories={categories}
        onAddCategory={addCategory}
        pending={saving}
        submitLabel="Add product"
        allowAddAnother
        onSubmit={async (form, variants, { addAnother }) => {
          setSaving(true);
          try {
            await inventoryApi.create(createProductPayload(form, variants));
            await refresh();
            if (addAnother) {
              setGeneration((g) => g + 1);
              toast.success('Product added. Add the next one.');
            } else {
              onClose();
              toast.success('Product added');
            }
          } catch (error) {
            toast.error(failureText(error, 'Could not add the product.'));
          } finally {
            setSaving(false);
          }
        }}
      />
    </Modal>
  );
}

export function InventoryScreen() {
  const { mode, native } = useDesktop();
  const can = useCan();
  const engine = useLocalEngine();
  const toast = useToast();
  const navigate = useNavigate();
  const [params, setParams] = useSearchParams();
  const low = params.get('stock') === 'low';

  const [search, setSearch] = useState('');
  const term = useDebouncedValue(search.trim(), 300);
  const [category, setCategory] = useState('');
  const [paging, setPaging] = useState({ key: '', page: 1 });
  const [sort, setSort] = useState<Sort>({ key: 'name', dir: 'asc' });
  const [adding, setAdding] = useState(false);
  const [importing, setImporting] = useState(false);
  const [editingCategories, setEditingCategories] = useState(false);
  const [exporting, setExporting] = useState(false);

  const sortKey = engine ? sort : null;
  // The page belongs to one set of filters: any change of them starts again at
  // page 1 in the same render, so no request goes out for the old page. The
  // stored page is reset too, so going back to an earlier filter does not
  // bring back the page it was left on.
  const filterKey = JSON.stringify([term, category, low, sortKey]);
  if (paging.key !== filterKey) setPaging({ key: filterKey, page: 1 });
  const page = paging.key === filterKey ? paging.page : 1;
  const setPage = (next: number) => setPaging({ key: filterKey, page: next });

  const categories = useCategories();
  const list = useQuery({
    queryKey: ['inventory', 'list', term, category, low, sortKey, page],
    queryFn: () =>
      inventoryApi.list({
        page_number: page,
        page_size: PAGE_SIZE,
        ...(term ? { search_term: term } : {}),
        ...(category && looksLikeId(category) ? { category_id: category } : {}),
        ...(low ? { is_low_stock: true } : {}),
        ...(sortKey ? { sort: sortKey.key, dir: sortKey.dir } : {}),
      }),
    placeholderData: keepPreviousData,
  });
  const rows = list.data?.inventory ?? [];
  const total = list.data?.total_items ?? rows.length;

  const setLow = (on: boolean) =>
    setParams(
      (current) => {
        const next = new URLSearchParams(current);
        if (on) next.set('stock', 'low');
        else next.delete('stock');
        return next;
      },
      { replace: true },
    );

  const runExport = async () => {
    setExporting(true);
    try {
      if (engine && native) {
        const { path, count } = await exportDataCsv(engine, native, 'inventory');
        if (path) toast.success(`Saved all ${count} ${count === 1 ? 'product' : 'products'} to ${path}`);
      } else {
        const answer = await inventoryApi.export();
        downloadBlob(new Blob([answer.data], { type: 'text/csv;charset=utf-8;' }), `Inventory_Export_${utcDay()}.csv`);
        toast.success('All products exported. Look in your Downloads folder.');
      }
    } catch {
      toast.error('Could not export the products. Nothing was saved. Check the internet connection and try again.');
    } finally {
      setExporting(false);
    }
  };

  const canCreate = can('inventory:create');
  const canManageCategories = canCreate || can('inventory:update') || can('inventory:delete');
  const showExport = mode !== 'offline' || can('sales:export');
  const categoryList = (categories.data ?? []).map((c) => ({ id: categoryKey(c), name: c.name }));

  const columns: Column<ProductView>[] = [
    {
      key: 'name',
      header: 'Product',
      sortable: true,
      render: (p) => (
        <Tooltip label={p.name} whenCut lazy>
          <span>{p.name}</span>
        </Tooltip>
      ),
    },
    {
      key: 'sku',
      header: 'SKU',
      width: '9rem',
      render: (p) =>
        p.SKU ? (
          <Tooltip label={p.SKU} whenCut lazy>
            <span>{p.SKU}</span>
          </Tooltip>
        ) : (
          <span style={{ color: '#8C857A' }}>—</span>
        ),
    },
    { key: 'category', header: 'Category', width: '9.5rem', render: (p) => p.category_name || '—' },
    { key: 'price', header: 'Price', width: '8.5rem', align: 'right', sortable: true, render: (p) => formatMoney(p.price) },
    {
      key: 'stock',
      header: 'Quantity',
      width: '9rem',
      whole: true,
      sortable: true,
      render: (p) => <StockBadge quantity={p.quantity_in_stock} reorderPoint={p.reorder_point} unit={p.unit_of_measure} />,
    },
    {
      key: 'worth',
      header: 'Worth',
      width: '9rem',
      align: 'right',
      render: (p) => {
        const worth = stockValue(p.quantity_in_stock, p.price, p.cost_price);
        return worth.atCost ? (
          formatMoney(worth.value)
        ) : (
          <Tooltip label="At the selling price. Add a cost price to the product for what it cost you." lazy>
            <span style={{ color: '#625849' }}>{formatMoney(worth.value)}</span>
          </Tooltip>
        );
      },
    },
  ];

  let empty;
  if (list.isError) empty = <LoadError what="your products" retry={() => list.refetch()} />;
  else if (term || category) {
    empty = <EmptyState title="No products match" description="Try part of the name, the SKU or the barcode, or clear the filters." />;
  } else if (low) {
    empty = (
      <EmptyState
        title="Nothing is running low"
        description="Every product with a reorder point has more than it."
        action={
          <Button type="button" $variant="secondary" onClick={() => setLow(false)}>
            Show all products
          </Button>
        }
      />
    );
  } else {
    empty = (
      <EmptyState
        title="No products yet"
        description="Add the things you sell, or bring them in from a spreadsheet."
        action={
          canCreate ? (
            <div style={{ display: 'flex', gap: '0.5rem' }}>
              <Button type="button" $variant="secondary" onClick={() => setImporting(true)}>
                Import
              </Button>
              <Button type="button" onClick={() => setAdding(true)}>
                New product
              </Button>
            </div>
          ) : undefined
        }
      />
    );
  }

  return (
    <PageLayout
      title="Inventory"
      actions={
        <>
          {showExport ? (
            <ActionButton outline disabled={exporting} onClick={() => void runExport()}>
              <Download size={16} aria-hidden="true" />
              {exporting ? 'Saving...' : 'Export'}
            </ActionButton>
          ) : null}
          {canCreate ? (
            <>
              <ActionButton outline onClick={() => setImporting(true)}>
                Import
              </ActionButton>
              <ActionButton onClick={() => setAdding(true)}>New product</ActionButton>
            </>
          ) : null}
        </>
      }
    >
      <DataTable
        columns={columns}
        data={rows}
        rowKey={(p) => p.id}
        onRowClick={(p) => navigate(`/inventory/${encodeURIComponent(p.id)}`)}
        loading={list.isLoading}
        page={page}
        pageSize={PAGE_SIZE}
        total={total}
        onPageChange={setPage}
        noun="products"
        emptyState={empty}
        sort={sortKey ?? undefined}
        onSort={engine ? (key) => setSort((s) => nextSort(s, key)) : undefined}
        search={
          <SearchInput aria-label="Search products" placeholder="Search name, SKU or barcode" value={search} onChange={(e) => setSearch(e.target.value)} />
        }
        tools={
          <>
            <Select aria-label="Category" value={category} onChange={(e) => setCategory(e.target.value)} style={{ width: '12rem' }}>
              <option value="">All categories</option>
              {categoryList.map((c) => (
                <option key={c.id} value={c.id}>
                  {capitalise(c.name)}
                </option>
              ))}
            </Select>
            <FiltersMenu
              filters={[
                {
                  label: 'Stock',
                  anyLabel: 'All stock',
                  value: low ? 'low' : '',
                  options: [{ value: 'low', label: 'Running low' }],
                  onChange: (value) => setLow(value === 'low'),
                },
              ]}
            />
            {canManageCategories ? <ToolbarButton onClick={() => setEditingCategories(true)}>Categories</ToolbarButton> : null}
          </>
        }
      />
      {adding ? <NewProductDialog open onClose={() => setAdding(false)} categories={categoryList} /> : null}
      {importing ? <ImportProductsDialog open onClose={() => setImporting(false)} /> : null}
      <CategoriesDialog
        open={editingCategories}
        onClose={() => setEditingCategories(false)}
        categories={categories.data ?? []}
        canRename={can('inventory:update')}
        canDelete={can('inventory:delete')}
        canAdd={canCreate}
      />
    </PageLayout>
  );
}
