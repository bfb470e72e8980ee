export function App() {
  return <h1>Vornel</h1>;
}
