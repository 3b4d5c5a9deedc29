// Loads the page's code highlighter before a suite runs, as the page has it after its first frame.
import { pageHighlighter } from '../highlight';

await pageHighlighter.load();
