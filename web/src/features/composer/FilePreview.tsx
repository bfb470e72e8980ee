// A selected file before it is sent: pictures and videos as a 120 px preview, others by name.
import { useEffect, useState } from 'react';

const visual = (file: File) => file.type.startsWith('image/') || file.type.startsWith('video/');

export function FilePreview({ file }: { file: File }) {
  const [address, setAddress] = useState<string | null>(null);
  useEffect(() => {
    if (!visual(file) || typeof URL.createObjectURL !== 'function') return;
    const made = URL.createObjectURL(file);
    setAddress(made);
    return () => URL.revokeObjectURL(made);
  }, [file]);
  if (!address) return <span className="composer-file-name">{file.name}</span>;
  return file.type.startsWith('video/') ? (
    <video className="composer-file-preview" src={address} muted aria-label={file.name} />
  ) : (
    <img className="composer-file-preview" src={address} alt={file.name} />
  );
}
