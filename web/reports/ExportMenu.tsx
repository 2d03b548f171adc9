// The Reports screen's "Export" menu: each entry builds its CSV file from the
// period read whole at the moment it is chosen.

import type { ShiftRecord } from '../engine/shift-store';
import { Button } from '../ui/buttons';
import type { Zone } from '../ui/format';
import { Download } from '../ui/icons';
import { Menu, MenuItem, MenuLabel, MenuSeparator } from '../ui/menu';
import { useSaveCsv } from '../ui/saveCsv';
import type { ReportData } from './data';
import {
  categorySalesCsv,
  customersReportCsv,
  paymentMethodsCsv,
  productSalesCsv,
  profitCsv,
  reportFileName,
  salesSummaryCsv,
  staffFileCsv,
  stockReportCsv,
  stockValueCsv,
  timeOfDayCsv,
  variantSalesCsv,
} from './files';
import { categorySales, paymentsByMethod, productSales, profitByProduct, staffSummary, summarizeSales, topProducts, variantSales } from './figures';
import { hourBuckets } from './insights';
import { periodDayCount, periodLabel } from './periods';
import { customerSummary, notSelling, restockSuggestions, soldByItem, stockChangeSummary, stockSummary, varianceByPerson } from './stock-people';

export interface ExportEntry {
  label: string;
  kind: string;
  build: (data: ReportData, shifts: readonly ShiftRecord[], zone: Zone, now: number) => string;
}

export const EXPORT_GROUPS: readonly { title: string; entries: readonly ExportEntry[] }[] = [
  {
    title: 'Money',
    entries: [
      { label: 'Sales each day', kind: 'Sales_summary', build: (d, _s, zone, now) => salesSummaryCsv(summarizeSales(d.view, zone, now)) },
      { label: 'How customers paid', kind: 'Payments', build: (d) => paymentMethodsCsv(paymentsByMethod(d.view)) },
      { label: 'Profit by product', kind: 'Profit', build: (d) => profitCsv(profitByProduct(d.view, d.catalog)) },
    ],
  },
  {
    title: 'Products and stock',
    entries: [
      { label: 'Products sold', kind: 'Products', build: (d) => productSalesCsv(topProducts(productSales(d.view, d.catalog), 'revenue')) },
      { label: 'Sales by category', kind: 'Categories', build: (d) => categorySalesCsv(categorySales(productSales(d.view, d.catalog))) },
      { label: 'Sales by variant', kind: 'Variants', build: (d) => variantSalesCsv(variantSales(d.view, d.catalog)) },
      { label: 'Not selling', kind: 'Not_selling', build: (d) => stockValueCsv(notSelling(d.view, d.catalog)) },
      {
        label: 'Stock, what to buy and stock changes',
        kind: 'Inventory',
        build: (d, _s, zone) => {
          const summary = stockSummary(d.catalog);
          return stockReportCsv(summary, restockSuggestions(summary, soldByItem(d.view), periodDayCount(d.range, zone)), stockChangeSummary(d.movements));
        },
      },
    ],
  },
  {
    title: 'People',
    entries: [
      { label: 'Staff and their drawers', kind: 'Staff', build: (d, shifts) => staffFileCsv(staffSummary(d.view), varianceByPerson(shifts)) },
      { label: 'Sales in each hour', kind: 'Hours', build: (d, _s, zone) => timeOfDayCsv(hourBuckets(d.view, zone)) },
      { label: 'Customers', kind: 'Customers', build: (d) => customersReportCsv(customerSummary(d.view)) },
    ],
  },
];

/**
 * The report's files, each built from the period read whole with the whole
 * catalogue (`whole`): the period's data on screen may hold only what its
 * overview shows.
 */
export function ReportExportMenu({
  data,
  whole,
  shifts,
  zone,
}: {
  data: ReportData | null;
  whole: () => Promise<ReportData>;
  shifts: readonly ShiftRecord[];
  zone: Zone;
}) {
  const save = useSaveCsv();
  const trigger = (
    <Button type="button" $variant="secondary" disabled={!data}>
      <Download size={16} />
      Export
    </Button>
  );
  if (!data) return trigger;
  const name = periodLabel(data.range, zone);
  return (
    <Menu trigger={trigger}>
      {EXPORT_GROUPS.map((group, i) => (
        <div key={group.title}>
          {i > 0 ? <MenuSeparator /> : null}
          <MenuLabel>{group.title}</MenuLabel>
          {group.entries.map((entry) => (
            <MenuItem
              key={entry.kind}
              onSelect={() =>
                void save(reportFileName(entry.kind, name), async () => {
                  const period = await whole();
                  return entry.build(period, shifts, zone, period.loadedAt);
                })
              }
            >
              {entry.label}
            </MenuItem>
          ))}
        </div>
      ))}
    </Menu>
  );
}
