import { useTokenRefresh } from '../features/auth';
import { useSocket } from '../realtime/useSocket';

export function App() {
  useSocket();
  useTokenRefresh();
  return <h1>Vornel</h1>;
}
