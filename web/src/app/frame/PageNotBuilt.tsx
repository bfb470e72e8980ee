// What a route shows while its page is not part of the client yet: what the page is, so the
// window is never blank.
import { useLingui } from '@lingui/react/macro';
import type { PageName } from '../pages';

function usePageTexts(): Record<PageName, [title: string, description: string]> {
  const { t } = useLingui();
  return {
    Login: [t`Login`, t`Sign in to your account.`],
    Register: [t`Register`, t`Create an account.`],
    'Forgot Password': [t`Forgot Password`, t`Ask for a link to reset your password.`],
    'Reset Password': [t`Reset Password`, t`Choose a new password.`],
    'Email Verification': [t`Email Verification`, t`Confirm your e-mail address.`],
    Onboarding: [t`Onboarding`, t`Set up your account.`],
    Verification: [t`Verification`, t`Your account is waiting for review.`],
    Dashboard: [t`Dashboard`, t`Your friends, friend requests and the people you can add.`],
    Invite: [t`Invite`, t`An invitation to join a server.`],
    Event: [t`Event`, t`An event you were invited to.`],
    Settings: [t`Settings`, t`Your account, privacy, appearance and app settings.`],
    Profile: [t`Profile`, t`A person's profile.`],
    'Direct Message': [t`Direct Message`, t`Your conversation with one person.`],
    'Server Discovery': [t`Server Discovery`, t`Public servers you can join.`],
    'Bot Discovery': [t`Bot Discovery`, t`Bots you can add to your servers.`],
    'App Discovery': [t`App Discovery`, t`Apps that work with your account.`],
    'Saved Messages': [t`Saved Messages`, t`Messages you saved to read later.`],
    VPN: [t`VPN`, t`The gaming network for playing with friends.`],
    'OAuth Authorization': [t`OAuth Authorization`, t`An app asking to use your account.`],
    'OAuth Callback': [t`OAuth Callback`, t`Finishing a sign-in with another service.`],
    Server: [t`Server`, t`A server's channels and conversations.`],
    'Server Settings': [t`Server Settings`, t`A server's name, look and rules.`],
    'Server Members': [t`Server Members`, t`The members of a server.`],
    'Server Bots': [t`Server Bots`, t`The bots of a server.`],
    'Server Bans': [t`Server Bans`, t`The people banned from a server.`],
    'Server Invites': [t`Server Invites`, t`A server's invitations.`],
    'Server Notifications': [t`Server Notifications`, t`What a server notifies you about.`],
    'Server Rules': [t`Server Rules`, t`A server's rules.`],
    'Server Visibility': [t`Server Visibility`, t`Who can find a server.`],
    'Server Edit': [t`Server Edit`, t`Editing a server.`],
  };
}

export function PageNotBuilt({ name }: { name: PageName }) {
  const { t } = useLingui();
  const [title, description] = usePageTexts()[name];
  return (
    <section className="page-not-built" data-page={name} aria-labelledby="page-not-built-title">
      <h1 id="page-not-built-title">{title}</h1>
      <p>{description}</p>
      <p className="page-not-built-note">{t`This page is not part of this version of Vornel yet.`}</p>
    </section>
  );
}
