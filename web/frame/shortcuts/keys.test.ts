// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { findSearchField, shellActionFor, type KeyLike, type ShellAction } from './keys';

const body = () => document.body;
function press(init: Partial<KeyLike>): KeyLike {
  return { key: '', code: '', ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, target: body(), ...init };
}

describe('shellActionFor', () => {
  const field = () => document.createElement('input');
  const area = () => document.createElement('textarea');
  const editable = () => {
    const div = document.createElement('div');
    div.setAttribute('contenteditable', 'true');
    return div;
  };

  // name, key press, path, dialog open, expected action
  const cases: Array<[string, Partial<KeyLike> | (() => Partial<KeyLike>), string, boolean, ShellAction | null]> = [
    ['Ctrl+\\ toggles the sidebar', { key: '\\', code: 'Backslash', ctrlKey: true }, '/sales', false, { kind: 'toggleSidebar' }],
    ['Ctrl+\\ still toggles with a dialog open', { key: '\\', code: 'Backslash', ctrlKey: true }, '/sales', true, { kind: 'toggleSidebar' }],
    ['Cmd+\\ toggles too', { key: '\\', code: 'Backslash', metaKey: true }, '/sales', false, { kind: 'toggleSidebar' }],
    ['Ctrl+N goes to the till', { key: 'n', code: 'KeyN', ctrlKey: true }, '/sales', false, { kind: 'navigate', to: '/pos' }],
    // by physical key: a layout that puts another letter there still works
    ['Ctrl+N on another layout', { key: 'т', code: 'KeyN', ctrlKey: true }, '/sales', false, { kind: 'navigate', to: '/pos' }],
    ['a key labelled n elsewhere is not Ctrl+N', { key: 'n', code: 'KeyB', ctrlKey: true }, '/sales', false, null],
    ['Ctrl+N on the till is swallowed', { key: 'n', code: 'KeyN', ctrlKey: true }, '/pos', false, { kind: 'swallow' }],
    ['Ctrl+Shift+N does nothing', { key: 'N', code: 'KeyN', ctrlKey: true, shiftKey: true }, '/sales', false, null],
    ['Cmd+N is left to the system', { key: 'n', code: 'KeyN', metaKey: true }, '/sales', false, null],
    ['Ctrl+M from the till', { key: 'm', code: 'KeyM', ctrlKey: true }, '/pos', false, { kind: 'navigate', to: '/my-sales' }],
    ['Ctrl+M back to the till', { key: 'm', code: 'KeyM', ctrlKey: true }, '/my-sales', false, { kind: 'navigate', to: '/pos' }],
    ['Ctrl+M from sales', { key: 'm', code: 'KeyM', ctrlKey: true }, '/sales', false, { kind: 'navigate', to: '/my-sales' }],
    ['Ctrl+M ignored in a dialog', { key: 'm', code: 'KeyM', ctrlKey: true }, '/sales', true, null],
    ['? opens the list', { key: '?', code: 'Slash', shiftKey: true }, '/sales', false, { kind: 'openShortcuts' }],
    ['? types into a field', () => ({ key: '?', code: 'Slash', shiftKey: true, target: field() }), '/sales', false, null],
    ['? types into a text area', () => ({ key: '?', shiftKey: true, target: area() }), '/sales', false, null],
    ['? types into an editable element', () => ({ key: '?', shiftKey: true, target: editable() }), '/sales', false, null],
    ['? with the list open does nothing more', { key: '?', shiftKey: true }, '/sales', true, null],
    ['Alt+? does nothing', { key: '?', shiftKey: true, altKey: true }, '/sales', false, null],
    ['Ctrl+? does nothing', { key: '?', shiftKey: true, ctrlKey: true }, '/sales', false, null],
    ['/ looks for the search field', { key: '/', code: 'Slash' }, '/sales', false, { kind: 'focusSearch' }],
    ['/ on the till is the till\'s', { key: '/', code: 'Slash' }, '/pos', false, null],
    ['/ types into a field', () => ({ key: '/', target: field() }), '/sales', false, null],
    ['plain letters are left alone', { key: 'n', code: 'KeyN' }, '/sales', false, null],
  ];

  it.each(cases)('%s', (_name, init, path, dialogOpen, expected) => {
    const event = press(typeof init === 'function' ? init() : init);
    expect(shellActionFor(event, { path, dialogOpen })).toEqual(expected);
  });
});

describe('findSearchField', () => {
  afterEach(() => {
    document.body.innerHTML = '';
  });

  it('prefers a search field inside the main area, by its accessible label', () => {
    document.body.innerHTML = `
      <aside><input aria-label="Search settings" id="side"></aside>
      <main><input aria-label="Name" id="name"><label for="q">Search products</label><input id="q"></main>`;
    expect(findSearchField()?.id).toBe('q');
  });

  it('falls back to a search field anywhere, and to none', () => {
    document.body.innerHTML = `<aside><input aria-label="Search settings" id="side"></aside><main><input aria-label="Name"></main>`;
    expect(findSearchField()?.id).toBe('side');
    document.body.innerHTML = `<main><input aria-label="Researcher"></main>`;
    expect(findSearchField()).toBeNull();
  });
});
