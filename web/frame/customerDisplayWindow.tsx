// The customer display window's tree: the theme, the global styles and its
// own root, nothing else. It is loaded on its own, so that window fetches
// none of the main window's code.

import { ThemeProvider } from 'styled-components';
import { CustomerDisplay } from '../receipts/CustomerDisplay';
import { GlobalStyle } from '../ui/GlobalStyle';
import { theme } from '../ui/theme';

export function CustomerDisplayApp() {
  return (
    <ThemeProvider theme={theme}>
      <GlobalStyle />
      <CustomerDisplay />
    </ThemeProvider>
  );
}
