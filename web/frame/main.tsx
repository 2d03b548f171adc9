// The page's entry. It runs once per load of the web view and fetches only
// the tree of its own window: the main window's, or the customer display's.

import '../ui/fonts.css';
import { mountPage } from './entry';

const element = document.getElementById('root');
if (element) void mountPage(element);
