import { useSocket } from '../realtime/useSocket';

export function App() {
  useSocket();
  return <h1>Vornel</h1>;
}
