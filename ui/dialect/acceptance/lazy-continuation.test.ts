import { describeLazyContinuation } from '../../markdown/testing/lazy-suite';
import { DEFAULT_TABLES } from '../tables';

// The dialect's containers (alerts, footnote definitions, fences) under the same lazy checks.
describeLazyContinuation('full', DEFAULT_TABLES);
