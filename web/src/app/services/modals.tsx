// The app-wide modal stack: newest entry on top, each entry closed by its own id.
import type { ComponentType } from 'react';
import { proxy, ref } from 'valtio';
import { createStoreHook } from '../../lib/storeHook';

export interface ModalProps {
  isOpen: boolean;
  onClose: () => void;
}

interface ModalEntry {
  id: string;
  component: ComponentType<ModalProps & Record<string, unknown>>;
  props: Record<string, unknown>;
}

export const modalState = proxy<{ stack: ModalEntry[] }>({ stack: [] });
let counter = 0;

export function openModal<P extends object>(
  component: ComponentType<P & ModalProps>,
  props?: P,
): string {
  counter += 1;
  const id = `modal-${counter}`;
  modalState.stack.push({
    id,
    component: ref(component as ComponentType<ModalProps & Record<string, unknown>>),
    props: ref({ ...(props ?? {}) }),
  });
  return id;
}

/** With an id closes that entry; without one closes the top entry. */
export function closeModal(id?: string): void {
  if (id === undefined) {
    modalState.stack.pop();
    return;
  }
  const index = modalState.stack.findIndex((entry) => entry.id === id);
  if (index >= 0) modalState.stack.splice(index, 1);
}

const useModals = createStoreHook(modalState);

export function ModalStack() {
  const { stack } = useModals();
  return (
    <>
      {stack.map(({ id, component, props }) => {
        // Components and props are kept by reference (ref above); the snapshot only types them read-only.
        const Modal = component as ModalEntry['component'];
        return <Modal key={id} {...(props as ModalEntry['props'])} isOpen onClose={() => closeModal(id)} />;
      })}
    </>
  );
}
