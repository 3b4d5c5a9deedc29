import { CORE_TABLES } from './tables';
import { describeLazyContinuation } from './testing/lazy-suite';

describeLazyContinuation('core', CORE_TABLES);
