export * from './OperatorProvider';
export * from './approval';
export * from './offline';
export { operatorChoiceKey, type OperatorDeps } from './deps';
export {
  noHolderPinText,
  SIGN_IN_FIRST,
  STORE_NOT_READY,
  useLinkedOperator,
  WRONG_PIN,
  type BusinessReader,
} from './linked';
