// The My Account tab: the profile form beside its live preview, the picture uploads with their
// crop step, the e-mail confirmation and the e-mail change.
import { useLingui } from '@lingui/react/macro';
import { useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { Button } from '../../../components/Button';
import { Field } from '../../../components/Field';
import { ImageCropModal } from '../../../components/ImageCropModal';
import { SkeletonRows } from '../../../components/Spinner';
import { toast } from '../../../components/Toast';
import { getDefaultAvatar } from '../../../lib/defaultAvatar';
import { createLogger } from '../../../lib/logger';
import { safeUrl } from '../../../lib/safeUrl';
import type { User } from '../../../lib/records/types';
import { getUserById, updateUserProfile, useAuthStore } from '../../auth';
import { readVerification, resendVerification, updateProfile, uploadProfileFile } from './api';
import { EmailChangeDialog } from './EmailChangeDialog';
import { FileChooser } from './FileChooser';
import { ProfilePreviewCard } from './ProfilePreviewCard';
import { needsResize, uploadable } from './resize';
import {
  checkPicture,
  EMPTY_FORM,
  formOf,
  LIMITS,
  mergedFields,
  profileUpdateBody,
  socialLinksOf,
  type ProfileForm,
  type SocialLink,
  type Verification,
} from './rules';
import { BirthdayField, ProfileEffectField, ProfileThemeField, SocialLinksField } from './sections';
import { useNarrow } from '../useNarrow';
import './account.css';

const logger = createLogger('Settings');
const PICTURE_TYPES = 'image/png,image/jpeg,image/gif';

type Target = 'avatar' | 'banner';

interface Pending {
  file: File;
  preview: string;
}

interface CropSource {
  target: Target;
  src: string;
  aspect: number;
}

/** Object addresses this page made, released when replaced or when the page goes. */
function useObjectUrls() {
  const made = useRef(new Set<string>());
  useEffect(() => () => made.current.forEach((url) => URL.revokeObjectURL(url)), []);
  return {
    make(blob: Blob) {
      const url = URL.createObjectURL(blob);
      made.current.add(url);
      return url;
    },
    release(url: string | null | undefined) {
      if (!url || !made.current.delete(url)) return;
      URL.revokeObjectURL(url);
    },
  };
}

function ProfilePicture({ src, fallback, className }: { src: string | null; fallback: string; className: string }) {
  const [failed, setFailed] = useState<string | null>(null);
  const shown = src && src !== failed ? src : fallback;
  return <img className={className} src={shown} alt="" onError={() => setFailed(src)} />;
}

export function AccountForm({ setPageError }: { setPageError: (text: string | null) => void }) {
  const { t } = useLingui();
  const navigate = useNavigate();
  const narrow = useNarrow();
  const user = useAuthStore((store) => store.user) as User | null;
  const urls = useObjectUrls();
  const [loading, setLoading] = useState(true);
  const [form, setForm] = useState<ProfileForm>(EMPTY_FORM);
  const [links, setLinks] = useState<SocialLink[]>([]);
  const [memberSince, setMemberSince] = useState<string | undefined>();
  const [avatar, setAvatar] = useState<Pending | null>(null);
  const [banner, setBanner] = useState<Pending | null>(null);
  const [effect, setEffect] = useState<Pending | null>(null);
  const [crop, setCrop] = useState<CropSource | null>(null);
  const [verification, setVerification] = useState<Verification>('unknown');
  const [sending, setSending] = useState(false);
  const [saving, setSaving] = useState(false);
  const [usernameError, setUsernameError] = useState<string | null>(null);
  const [emailChange, setEmailChange] = useState<string | null>(null);
  const bannerArea = useRef<HTMLButtonElement>(null);
  const avatarInput = useRef<HTMLInputElement>(null);
  const bannerInput = useRef<HTMLInputElement>(null);
  const userId = user?.id ?? null;

  useEffect(() => {
    if (!userId) return;
    let live = true;
    const signedIn = user!;
    void (async () => {
      try {
        const profile = await getUserById(userId);
        if (!live) return;
        setForm(formOf(signedIn, profile));
        setLinks(socialLinksOf(profile.socialLinks));
        setMemberSince(profile.registered ?? signedIn.registered);
      } catch (error) {
        logger.error('Failed to load user profile:', error);
        if (live) setPageError(t`Failed to load user profile.`);
      } finally {
        if (live) setLoading(false);
      }
      const state = await readVerification(userId);
      if (live) setVerification(state);
    })();
    return () => {
      live = false;
    };
    // Loaded once per signed-in user; later edits of the user record come from this page itself.
  }, [userId]);

  const edit = (change: Partial<ProfileForm>) => {
    setForm((current) => ({ ...current, ...change }));
    setPageError(null);
  };

  const pickPicture = (target: Target, file: File) => {
    const maxBytes = target === 'avatar' ? LIMITS.avatarBytes : LIMITS.bannerBytes;
    const refusal = checkPicture(file, maxBytes);
    if (refusal === 'not-image') {
      toast.error(t`Please select an image file`);
      return;
    }
    if (refusal === 'too-large') {
      toast.error(target === 'avatar' ? t`Image size should be less than 2MB` : t`Banner image size should be less than 5MB`);
      return;
    }
    const box = bannerArea.current?.getBoundingClientRect();
    const aspect = target === 'avatar' ? 1 : box && box.width > 0 && box.height > 0 ? box.width / box.height : 3;
    setCrop({ target, src: urls.make(file), aspect });
  };

  const closeCrop = () => {
    urls.release(crop?.src);
    setCrop(null);
  };

  const cropped = (blob: Blob) => {
    if (!crop) return;
    const file = new File([blob], `cropped-${crop.target}.jpg`, { type: 'image/jpeg' });
    const pending = { file, preview: urls.make(file) };
    const set = crop.target === 'avatar' ? setAvatar : setBanner;
    set((previous) => {
      urls.release(previous?.preview);
      return pending;
    });
    setPageError(null);
  };

  const pickEffect = (file: File) => {
    if (file.type !== 'image/gif') {
      toast.error(t`Please select an image file`);
      return;
    }
    if (file.size > LIMITS.effectBytes) {
      toast.error(t`Profile effect must be under 5MB`);
      return;
    }
    setEffect((previous) => {
      urls.release(previous?.preview);
      return { file, preview: urls.make(file) };
    });
  };

  const removeEffect = () => {
    setEffect((previous) => {
      urls.release(previous?.preview);
      return null;
    });
    edit({ profileEffectUrl: '' });
  };

  const sendVerification = async () => {
    const email = form.email || user?.email || '';
    if (!email) {
      toast.error(t`No email on file. Refresh the page and try again.`);
      return;
    }
    setSending(true);
    try {
      await resendVerification(email);
      toast.success(t`Verification email sent! Please check your inbox.`);
    } catch (error) {
      logger.warn('Failed to send verification email:', error);
      toast.error(t`Failed to send verification email. Please try again.`);
    } finally {
      setSending(false);
    }
  };

  const uploadPicture = async (target: Target, pending: Pending | null, current: string): Promise<string> => {
    if (!pending) return current;
    toast.info(target === 'avatar' ? t`Uploading avatar image...` : t`Uploading banner image...`);
    try {
      if (needsResize(target, pending.file.size)) {
        toast.info(target === 'avatar' ? t`Resizing avatar image...` : t`Resizing banner image...`);
      }
      const { file } = await uploadable(target, pending.file, pending.preview);
      const url = await uploadProfileFile(target, file);
      toast.success(target === 'avatar' ? t`Avatar uploaded successfully` : t`Banner uploaded successfully`);
      return url;
    } catch (error) {
      logger.warn(`Failed to upload ${target}:`, error);
      toast.error(target === 'avatar' ? t`Failed to upload avatar image` : t`Failed to upload banner image`);
      return current;
    }
  };

  const uploadEffect = async (current: string): Promise<string> => {
    if (!effect) return current;
    toast.info(t`Uploading profile effect...`);
    try {
      const url = await uploadProfileFile('profile-effect', effect.file);
      toast.success(t`Profile effect uploaded`);
      return url;
    } catch (error) {
      logger.warn('Failed to upload profile effect:', error);
      toast.error(t`Failed to upload profile effect`);
      return current;
    }
  };

  const dropPending = () => {
    for (const pending of [avatar, banner, effect]) urls.release(pending?.preview);
    setAvatar(null);
    setBanner(null);
    setEffect(null);
  };

  const save = async () => {
    if (!user) {
      setPageError(t`You must be logged in to update your profile`);
      return;
    }
    if (form.username.length < LIMITS.minUsername) {
      setUsernameError(t`Username must be at least 3 characters long`);
      toast.error(t`Please fix the username before saving`);
      return;
    }
    setSaving(true);
    try {
      const next: ProfileForm = {
        ...form,
        avatarUrl: await uploadPicture('avatar', avatar, form.avatarUrl),
        bannerUrl: await uploadPicture('banner', banner, form.bannerUrl),
        profileEffectUrl: await uploadEffect(form.profileEffectUrl),
      };
      await updateProfile(profileUpdateBody(next, links));
      setForm(next);
      const emailChanged = next.email !== user.email;
      updateUserProfile(mergedFields(next, links, !emailChanged));
      dropPending();
      if (emailChanged) {
        setEmailChange(next.email);
        return;
      }
      toast.success(t`Profile updated successfully`);
    } catch (error) {
      logger.error('Failed to update profile:', error);
      setPageError(t`Failed to update profile. Please try again.`);
      toast.error(t`Failed to update profile`);
    } finally {
      setSaving(false);
    }
  };

  const cancelEmailChange = () => {
    setEmailChange(null);
    edit({ email: user?.email ?? '' });
  };

  const emailChanged = () => {
    if (!userId || emailChange === null) return;
    updateUserProfile({ email: emailChange });
    toast.success(t`Email updated successfully!`);
    setEmailChange(null);
    void readVerification(userId).then(setVerification);
  };

  if (loading && userId) {
    return (
      <div className="vn-account-loading">
        <SkeletonRows rows={9} />
        <SkeletonRows rows={4} />
      </div>
    );
  }

  const defaultAvatar = getDefaultAvatar(userId ?? '');
  const avatarShown = avatar?.preview ?? (form.avatarUrl ? safeUrl(form.avatarUrl) : null);
  const bannerShown = banner?.preview ?? (form.bannerUrl ? safeUrl(form.bannerUrl) : null);

  return (
    <div className="vn-account">
      <form
        className="vn-account-form"
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <div className="vn-account-header">
          <button
            ref={bannerArea}
            type="button"
            className="vn-account-banner"
            aria-label={t`Change Banner`}
            style={bannerShown ? { backgroundImage: `url("${bannerShown}")` } : undefined}
            onClick={() => bannerInput.current?.click()}
          >
            <span className="vn-account-banner-hint">{t`Change Banner`}</span>
          </button>
          <FileChooser ref={bannerInput} accept={PICTURE_TYPES} testId="banner-input" onFile={(file) => pickPicture('banner', file)} />
          <div className="vn-account-identity">
            <button
              type="button"
              className="vn-account-avatar"
              aria-label={t`Change Avatar`}
              onClick={() => avatarInput.current?.click()}
            >
              <ProfilePicture src={avatarShown} fallback={defaultAvatar} className="vn-account-avatar-img" />
              <span className="vn-account-camera" aria-hidden="true">
                <svg viewBox="0 0 24 24" width="14" height="14">
                  <path
                    fill="currentColor"
                    d="M9 3 7.2 5H4a2 2 0 0 0-2 2v11a2 2 0 0 0 2 2h16a2 2 0 0 0 2-2V7a2 2 0 0 0-2-2h-3.2L15 3H9Zm3 5a4.5 4.5 0 1 1 0 9 4.5 4.5 0 0 1 0-9Zm0 2a2.5 2.5 0 1 0 0 5 2.5 2.5 0 0 0 0-5Z"
                  />
                </svg>
              </span>
            </button>
            <FileChooser ref={avatarInput} accept={PICTURE_TYPES} testId="avatar-input" onFile={(file) => pickPicture('avatar', file)} />
            <div className="vn-account-names">
              <div className="vn-account-name">{form.name || t`Your Name`}</div>
              <div className="vn-account-handle">@{form.username || t`username`}</div>
            </div>
          </div>
        </div>

        <Field
          label={t`Display Name`}
          required
          placeholder={t`Your display name`}
          value={form.name}
          onChange={(event) => edit({ name: event.target.value })}
        />
        <Field
          label={t`Username`}
          readOnly
          disabled
          value={form.username}
          hint={t`Your user name is how others find you; it cannot be changed here.`}
          error={usernameError ?? undefined}
        />
        <Field
          label={t`Email`}
          type="email"
          required
          placeholder="you@example.com"
          value={form.email}
          onChange={(event) => edit({ email: event.target.value })}
          trailing={
            verification === 'verified' ? (
              <span className="vn-account-verified">{t`Verified`}</span>
            ) : (
              <Button size="sm" busy={sending} onClick={() => void sendVerification()}>
                {sending ? t`Sending...` : t`Verify Email`}
              </Button>
            )
          }
        />
        <Field
          label={t`Custom Status`}
          placeholder={t`What's on your mind?`}
          maxLength={LIMITS.customStatus}
          value={form.customStatus}
          hint={`${[...form.customStatus].length}/${LIMITS.customStatus}`}
          onChange={(event) => edit({ customStatus: event.target.value })}
        />
        <label className="vn-account-textarea">
          <span className="vn-account-label">{t`About Me`}</span>
          <textarea
            rows={4}
            maxLength={LIMITS.bio}
            placeholder={t`Tell us about yourself...`}
            value={form.bio}
            onChange={(event) => edit({ bio: event.target.value })}
          />
          <span className="vn-account-hint">
            {form.bio.length}/{LIMITS.bio}
          </span>
        </label>
        <Field
          label={t`Pronouns`}
          placeholder={t`e.g. he/him, she/her, they/them`}
          maxLength={LIMITS.pronouns}
          value={form.pronouns}
          onChange={(event) => edit({ pronouns: event.target.value })}
        />
        <BirthdayField value={form.birthday} onChange={(birthday) => edit({ birthday })} />
        <ProfileThemeField primary={form.primaryColor} accent={form.secondaryColor} onChange={edit} />
        <ProfileEffectField
          hasEffect={form.profileEffectUrl !== '' || effect !== null}
          opacity={form.profileEffectOpacity}
          onPick={pickEffect}
          onRemove={removeEffect}
          onOpacity={(profileEffectOpacity) => edit({ profileEffectOpacity })}
        />
        <SocialLinksField
          links={links}
          onChange={(next) => {
            setLinks(next);
            setPageError(null);
          }}
        />
        <div className="vn-account-actions">
          <Button onClick={() => navigate('/dashboard')}>{t`Cancel`}</Button>
          <Button type="submit" variant="primary" disabled={saving || usernameError !== null}>
            {saving ? t`Saving...` : t`Save Changes`}
          </Button>
        </div>
      </form>
      {!narrow && (
        <aside className="vn-account-preview" aria-label={t`Preview`}>
          <div className="vn-account-label">{t`Preview`}</div>
          <ProfilePreviewCard
            userId={userId ?? ''}
            {...form}
            socialLinks={links}
            previewAvatar={avatar?.preview ?? null}
            previewBanner={banner?.preview ?? null}
            previewProfileEffect={effect?.preview ?? null}
            memberSince={memberSince}
          />
        </aside>
      )}
      <ImageCropModal
        isOpen={crop !== null}
        imageSrc={crop?.src ?? null}
        aspect={crop?.aspect ?? 1}
        cropShape={crop?.target === 'banner' ? 'rect' : 'round'}
        onClose={closeCrop}
        onCropComplete={cropped}
      />
      {emailChange !== null && userId && (
        <EmailChangeDialog userId={userId} newEmail={emailChange} onCancel={cancelEmailChange} onChanged={emailChanged} />
      )}
    </div>
  );
}
