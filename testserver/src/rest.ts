// REST routes of the platform. Paths are the web client's endpoint table's.
import { authRoutes } from './auth/routes';
import type { Route } from './routes';

export const restRoutes: readonly Route[] = [...authRoutes];
