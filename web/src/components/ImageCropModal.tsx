// Crops a picture before it is uploaded: round for avatars, rectangular for banners.
import { useLingui } from '@lingui/react/macro';
import { useCallback, useState } from 'react';
import Cropper, { type Area, type Point } from 'react-easy-crop';
import { Button } from './Button';
import { Modal } from './Modal';
import './ImageCropModal.css';

export interface ImageCropModalProps {
  isOpen: boolean;
  onClose: () => void;
  imageSrc: string | null;
  onCropComplete: (blob: Blob) => void;
  aspect?: number;
  cropShape?: 'round' | 'rect';
}

/** Exactly `area` of the picture as a JPEG at quality 0.92; null when no canvas can be made or encoded. */
export async function cropImage(src: string, area: Area): Promise<Blob | null> {
  const image = await new Promise<HTMLImageElement>((resolve, reject) => {
    const element = new Image();
    element.onload = () => resolve(element);
    element.onerror = () => reject(new Error('The picture could not be read'));
    element.src = src;
  });
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.round(area.width));
  canvas.height = Math.max(1, Math.round(area.height));
  const context = canvas.getContext('2d');
  if (!context) return null;
  context.drawImage(image, area.x, area.y, area.width, area.height, 0, 0, canvas.width, canvas.height);
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.92));
}

function ZoomIcon({ large }: { large?: boolean }) {
  const size = large ? 20 : 14;
  return (
    <svg viewBox="0 0 24 24" width={size} height={size} aria-hidden="true">
      <path fill="currentColor" d="M5 5h14v14H5z" opacity="0.35" />
      <path fill="currentColor" d="M8 14l2.5-3 2 2.5L15 10l3 4z" />
    </svg>
  );
}

function CropBody({ imageSrc, onClose, onCropComplete, aspect, cropShape }: Required<Omit<ImageCropModalProps, 'isOpen' | 'imageSrc'>> & { imageSrc: string }) {
  const { t } = useLingui();
  const [crop, setCrop] = useState<Point>({ x: 0, y: 0 });
  const [zoom, setZoom] = useState(1);
  const [area, setArea] = useState<Area | null>(null);
  const [busy, setBusy] = useState(false);
  const onComplete = useCallback((_shown: Area, pixels: Area) => setArea(pixels), []);

  const apply = async () => {
    if (!area) return;
    setBusy(true);
    try {
      const blob = await cropImage(imageSrc, area);
      if (!blob) return;
      onCropComplete(blob);
      onClose();
    } catch {
      // The picture could not be drawn; the dialog stays open.
    } finally {
      setBusy(false);
    }
  };

  return (
    <>
      <div className="vn-crop-area">
        <Cropper
          image={imageSrc}
          crop={crop}
          zoom={zoom}
          aspect={aspect}
          cropShape={cropShape}
          showGrid={false}
          onCropChange={setCrop}
          onZoomChange={setZoom}
          onCropComplete={onComplete}
        />
      </div>
      <label className="vn-crop-zoom">
        <span>{t`Zoom`}</span>
        <ZoomIcon />
        <input
          type="range"
          min={1}
          max={3}
          step={0.01}
          value={zoom}
          aria-label={t`Zoom`}
          onChange={(event) => setZoom(Number(event.target.value))}
        />
        <ZoomIcon large />
      </label>
      <div className="vn-dialog-actions">
        <Button onClick={onClose}>{t`Cancel`}</Button>
        <Button variant="primary" busy={busy} disabled={!area} onClick={() => void apply()}>
          {t`Apply`}
        </Button>
      </div>
    </>
  );
}

export function ImageCropModal({ isOpen, onClose, imageSrc, onCropComplete, aspect = 1, cropShape = 'round' }: ImageCropModalProps) {
  const { t } = useLingui();
  if (!isOpen || !imageSrc) return null;
  return (
    <Modal title={cropShape === 'round' ? t`Crop Avatar` : t`Crop Banner`} onClose={onClose} className="vn-crop-modal">
      {/* Keyed by the picture: each opening starts centred at zoom 1. */}
      <CropBody
        key={imageSrc}
        imageSrc={imageSrc}
        onClose={onClose}
        onCropComplete={onCropComplete}
        aspect={aspect}
        cropShape={cropShape}
      />
    </Modal>
  );
}
