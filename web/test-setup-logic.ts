// Logic tests run in Node and need none of the page's test set-up; a logic
// test that asks for a DOM (`// @vitest-environment jsdom` at its top) gets
// the same set-up as the screen tests.
export {};

if (typeof window !== 'undefined') await import('./test-setup');
