import { useTokenRefresh } from '../features/auth';

export function App() {
  useTokenRefresh();
  return <h1>Vornel</h1>;
}
