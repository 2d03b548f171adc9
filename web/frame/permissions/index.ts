export * from './permissions';
export * from './approval';
export * from './guard';
export { memberView, readCall, isMarkedView } from './member-view';
