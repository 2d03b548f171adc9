// Reports and the home dashboard. End of day (in the shifts screens) shares
// the loaded report data, the figures and the view kit exported here.

export * from './data';
export * from './periods';
export * from './money';
export * from './figures';
export * from './stock-people';
export * from './insights';
export * from './files';
export * from './kit';
export { OverviewTab, AttentionPanel, SalesChartPanel, type OverviewTabProps } from './OverviewTab';
export { MoneyTab, ProductsTab, PeopleTab, type TabProps } from './tabs';
export { ReportExportMenu, EXPORT_GROUPS } from './ExportMenu';
export { ReportsScreen, REPORT_TABS, NOTHING_SOLD_PHRASES, NothingSoldPanel, type ReportsEngine } from './ReportsScreen';
export { DashboardPage, DashboardView, ENDPOINT_DASHBOARD_API, dashboardOrderStatus, type DashboardApi } from './DashboardPage';
export * from './dashboard-figures';
