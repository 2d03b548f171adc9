// Sales records and returns: the sales list and the sale page, My sales at the
// till, the sale detail, the return dialog, and the rules about periods,
// filters and the sales CSV that other screens share.
export { MySalesScreen, loadMySales } from './MySalesScreen';
export { SalesListScreen, SalePage, SalesSummary, SALES_PAGE_SIZE } from './SalesListScreen';
export { SaleDetail, type SaleDetailParts, type SaleDetailProps } from './SaleDetail';
export { SyncStatePill } from './SyncStatePill';
export { ReturnDialog, type ReturnDialogProps } from './ReturnDialog';
export { RETURN_REASONS } from './return-model';
export { ReceiptToolsContext, DEFAULT_RECEIPT_TOOLS, type ReceiptTools } from './receipt-tools';
export { exportSalesList, findAllSales } from './export';
export * from './rules';
export { salesCsv, salesCsvFileName, salesExportCsv, SALES_CSV_HEADER, SALES_EXPORT_HEADER } from './sales-csv';
