// Routes while nobody is signed in.
import { Route, Routes } from 'react-router';
import { Page } from '../pages';
import { ServerPreviewRedirect, SignInRedirect } from './redirects';
import { SERVER_PREVIEW_PATH, SIGNED_OUT_PAGES } from './signedOutPages';

export default function SignedOutRoutes() {
  return (
    <Routes>
      {SIGNED_OUT_PAGES.map(([path, name]) => (
        <Route key={path} path={path} element={<Page name={name} />} />
      ))}
      <Route path={SERVER_PREVIEW_PATH} element={<ServerPreviewRedirect />} />
      <Route path="*" element={<SignInRedirect />} />
    </Routes>
  );
}
