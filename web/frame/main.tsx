// The page's entry. It runs once per load of the web view: the page's one
// query cache first, then the window's tree into #root.

import '../ui/fonts.css';
import { taxesApi } from '../cloud';
import { setTaxesCloud } from '../store-api';
import { mountPage } from './entry';
import { createQueryClient } from './query';

const queryClient = createQueryClient();
// A linked store reads and saves its tax settings in the cloud.
setTaxesCloud(taxesApi);

const element = document.getElementById('root');
if (element) mountPage(element, queryClient);
