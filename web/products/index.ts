// Products, stock and customers: the screens, the import kit the offline store
// API runs, and the rules the other screens share (stock badge, CSV).
export * from './csv';
export * from './import';
export * from './stock';
export * from './variations';
export * from './product-form-values';
export * from './pictures';
export * from './customers';
export { StockBadge, StockMovementsTable, StockMovementsScreen } from './StockMovements';
export { ProductForm, PRODUCT_FORM_SECTIONS, type ProductFormHandle, type TaxPreview } from './ProductForm';
export { VariationsEditor } from './VariationsEditor';
export { ImageDrop, useImagePicker, useLogoPicker } from './ImageDrop';
export { CategoriesDialog } from './CategoriesDialog';
export { ImportProductsDialog, IMPORT_ACTION_LABELS } from './ImportProductsDialog';
export { InventoryScreen } from './InventoryScreen';
export { ProductScreen, setBarcodeSource, type BarcodeSource } from './ProductScreen';
export { CustomersScreen, CustomerDetailPanel, CustomerForm } from './CustomersScreen';
