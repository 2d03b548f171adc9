import { useEffect, useId, useRef, useState, type CSSProperties, type FormEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import styled from 'styled-components';
import { X } from './icons';
import { revealErrorAfterSubmit } from './formErrors';
import { DialogLayerContext, dialogLayer } from './layers';
import { modalStack } from './modalStack';
import { ScrollArea } from './ScrollArea';
import { DISPLAY_FONT, EASE } from './theme';
import { Tooltip } from './tooltip';
import { useFocusTrap } from './useFocusTrap';

export interface BackdropDecision {
  pressedOnBackdrop: boolean;
  releasedOnBackdrop: boolean;
  dirty?: boolean;
  dismissOnBackdrop?: boolean;
}

/** A backdrop click closes only a clean dialog, and only a press and release both on the backdrop. */
export function shouldDismissOnBackdrop({
  pressedOnBackdrop,
  releasedOnBackdrop,
  dirty,
  dismissOnBackdrop,
}: BackdropDecision): boolean {
  if (dismissOnBackdrop === false || dirty === true) return false;
  return pressedOnBackdrop && releasedOnBackdrop;
}

const Backdrop = styled.div`
  position: fixed;
  inset: 0;
  display: flex;
  align-items: center;
  justify-content: center;
  padding: 1.5rem;
  background: rgba(75, 56, 13, 0.13);
  backdrop-filter: blur(3px);
  -webkit-backdrop-filter: blur(3px);
  animation: fadeIn 200ms ${EASE};
  @media (prefers-reduced-motion: reduce) { animation-duration: 120ms; }
`;

const Box = styled.div<{ $width: number; $maxHeight: string }>`
  width: ${(p) => p.$width}px;
  max-width: 100%;
  max-height: ${(p) => p.$maxHeight};
  display: flex;
  flex-direction: column;
  overflow: hidden;
  border-radius: 1.25rem;
  border: 1px solid #DFDED8;
  background: #FAF9F6;
  color: #000;
  box-shadow: 0 24px 64px -16px rgba(75, 56, 13, 0.28);
  animation: kitDialogRise 280ms ${EASE};
  outline: none;
  @keyframes kitDialogRise { from { opacity: 0; transform: translateY(16px); } to { opacity: 1; transform: none; } }
  @media (prefers-reduced-motion: reduce) { animation: fadeIn 120ms ${EASE}; }
`;

const Header = styled.div<{ $full: boolean; $line: boolean }>`
  display: flex;
  align-items: flex-start;
  gap: 1rem;
  padding: 1.5rem 1.5rem ${(p) => (p.$full ? '1.5rem' : '0.5rem')};
  border-bottom: 1px solid ${(p) => (p.$line ? '#DFDED8' : 'transparent')};
  transition: border-color 200ms ${EASE};
  flex: none;
`;

const Titles = styled.div`
  flex: 1;
  min-width: 0;
`;

const Title = styled.h2`
  font-family: ${DISPLAY_FONT};
  font-size: 26px;
  font-weight: 500;
  line-height: 1.2;
  letter-spacing: -0.02em;
  overflow-wrap: anywhere;
`;

const Description = styled.div`
  margin-top: 0.25rem;
  font-size: 16px;
  line-height: 1.25;
  color: #625849;
  & b, & strong { color: #000; font-weight: 500; }
`;

export const CloseCircle = styled.button`
  position: relative;
  flex: none;
  width: 40px;
  height: 40px;
  border-radius: 50%;
  border: 1px solid #DFDED8;
  background: #FAF9F6;
  color: #625849;
  display: inline-flex;
  align-items: center;
  justify-content: center;
  transition: background-color 150ms ease, color 150ms ease;
  &::after { content: ''; position: absolute; inset: -3px; border-radius: 50%; }
  &:hover { background: #EDEBE4; color: #000; }
  &:active { background: #E3E0D7; }
  &:focus-visible { outline: 2px solid #000; outline-offset: 2px; }
`;

const Pinned = styled.div`
  padding: 0.5rem 1.5rem 0.75rem;
  flex: none;
`;

const Body = styled.div<{ $fade?: boolean }>`
  display: flex;
  flex-direction: column;
  gap: 1rem;
  padding: ${(p) => (p.$fade ? '0 1.5rem' : '0.5rem 1.5rem 1.5rem')};
  font-size: 16px;
  line-height: 1.5;
  & > * { flex-shrink: 0; }
`;

const Footer = styled.div`
  display: flex;
  flex-wrap: wrap;
  justify-content: flex-end;
  align-items: center;
  gap: 0.75rem;
  padding: 1rem 1.5rem;
  border-top: 1px solid #DFDED8;
  flex: none;
  & button {
    min-height: 44px;
    font-size: 15px;
    padding-left: 1.125rem;
    padding-right: 1.125rem;
  }
`;

const FooterStart = styled.div`
  display: flex;
  gap: 0.75rem;
  margin-right: auto;
`;

export interface ModalProps {
  open: boolean;
  onClose: () => void;
  title?: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
  footer?: ReactNode;
  footerStart?: ReactNode;
  width?: number;
  dirty?: boolean;
  dismissOnBackdrop?: boolean;
  pinned?: ReactNode;
  fade?: boolean;
  maxHeight?: number | string;
  style?: CSSProperties;
}

/** The centred dialog of the main window; nothing is drawn while closed. */
export function Modal(props: ModalProps) {
  if (!props.open) return null;
  return <OpenModal {...props} />;
}

function OpenModal({
  open,
  onClose,
  title,
  description,
  children,
  footer,
  footerStart,
  width = 480,
  dirty,
  dismissOnBackdrop,
  pinned,
  fade,
  maxHeight,
  style,
}: ModalProps) {
  const box = useRef<HTMLDivElement>(null);
  const pressedOnBackdrop = useRef(false);
  const [touched, setTouched] = useState(false);
  const [scrolled, setScrolled] = useState(false);
  const titleId = useId();
  const descriptionId = useId();
  // Settled once, when the dialog appears: above every overlay already open.
  const [layer] = useState(() => dialogLayer(modalStack.size));

  useFocusTrap(open, box, onClose);

  // A form of the dialog that refuses a submit shows its first error in view, with the focus on it.
  const cancelReveal = useRef<(() => void) | null>(null);
  useEffect(() => () => cancelReveal.current?.(), []);
  const onSubmitCapture = (event: FormEvent) => {
    if (!(event.target instanceof HTMLFormElement)) return;
    cancelReveal.current?.();
    cancelReveal.current = revealErrorAfterSubmit(event.target, box.current);
  };

  // Each opening starts clean: this component mounts anew for it.
  useEffect(() => {
    setTouched(false);
    setScrolled(false);
  }, []);

  const isDirty = dirty ?? touched;
  const hasBody = children !== undefined && children !== null && children !== false;
  const limit = maxHeight !== undefined ? `min(${typeof maxHeight === 'number' ? `${maxHeight}px` : maxHeight}, calc(100vh - 3rem))` : 'calc(100vh - 3rem)';

  return createPortal(
    <DialogLayerContext.Provider value={layer}>
      <Backdrop
        data-modal-backdrop=""
        style={{ zIndex: layer }}
        onPointerDown={(e) => {
          pressedOnBackdrop.current = e.target === e.currentTarget;
        }}
        onPointerUp={(e) => {
          const close = shouldDismissOnBackdrop({
            pressedOnBackdrop: pressedOnBackdrop.current,
            releasedOnBackdrop: e.target === e.currentTarget,
            dirty: isDirty,
            dismissOnBackdrop,
          });
          pressedOnBackdrop.current = false;
          if (close) onClose();
        }}
      >
        <Box
          ref={box}
          role="dialog"
          aria-modal="true"
          aria-label={title ? undefined : 'Dialog'}
          aria-labelledby={title ? titleId : undefined}
          aria-describedby={description ? descriptionId : undefined}
          tabIndex={-1}
          $width={width}
          $maxHeight={limit}
          style={style}
          onSubmitCapture={onSubmitCapture}
          onInputCapture={() => setTouched(true)}
          onChangeCapture={() => setTouched(true)}
        >
          <Header $full={!hasBody && !pinned} $line={scrolled && !fade && !pinned}>
            <Titles>
              {title ? <Title id={titleId}>{title}</Title> : null}
              {description ? <Description id={descriptionId}>{description}</Description> : null}
            </Titles>
            <Tooltip label="Close (Esc)">
              <CloseCircle type="button" aria-label="Close" aria-keyshortcuts="Escape" onClick={onClose}>
                <X size={20} />
              </CloseCircle>
            </Tooltip>
          </Header>
          {pinned ? <Pinned>{pinned}</Pinned> : null}
          {hasBody ? (
            <ScrollArea fill fade={fade} onScroll={(e) => setScrolled(e.currentTarget.scrollTop > 0)}>
              <Body data-modal-body="" $fade={fade}>
                {children}
              </Body>
            </ScrollArea>
          ) : null}
          {footer || footerStart ? (
            <Footer>
              {footerStart ? <FooterStart>{footerStart}</FooterStart> : null}
              {footer}
            </Footer>
          ) : null}
        </Box>
      </Backdrop>
    </DialogLayerContext.Provider>,
    document.body,
  );
}
