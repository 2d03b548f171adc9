export * from './role';
export * from './session-ops';
export * from './AuthProvider';
