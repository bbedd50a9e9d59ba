// The three AI-styled looks asked for around the shopper's garment: what each
// request carries, and the pictures that come back, in look order.

import { sendOperation } from '../../../backend/transport';
import { useAuthStore } from '../../../frame/stores/authStore';

const POSE_AND_BACKGROUND =
  'Simple, natural, relaxed upright standing pose just like a standard virtual fitting photo, standing straight facing forward, no dramatic or exaggerated poses. Clean, plain neutral studio background, no complex background scenery.';

export interface StyleLook {
  panelId: string;
  styleMood: string;
  pose: string;
  background: string;
  /** Added to the session id to name the look's request. */
  sessionSuffix: string;
  instruction: string;
}

export const STYLE_LOOKS: readonly StyleLook[] = [
  {
    panelId: 'tryon-look-1',
    styleMood: 'casual',
    pose: 'natural',
    background: 'studio',
    sessionSuffix: '-look1',
    instruction: `Look 1: Chic casual everyday outfit styling. Pair with stylish comfortable bottoms and clean casual footwear. ${POSE_AND_BACKGROUND}`,
  },
  {
    panelId: 'tryon-look-2',
    styleMood: 'streetwear',
    pose: 'natural',
    background: 'studio',
    sessionSuffix: '-look2',
    instruction: `Look 2: Modern trendy streetwear outfit styling. Pair with cool trendy denim, cargo or streetwear bottoms and sneakers. ${POSE_AND_BACKGROUND}`,
  },
  {
    panelId: 'tryon-look-3',
    styleMood: 'smart_casual',
    pose: 'natural',
    background: 'studio',
    sessionSuffix: '-look3',
    instruction: `Look 3: Sophisticated, elegant smart-casual outfit styling. Pair with tailored trousers or clean classy bottoms, subtle luxury accessories. ${POSE_AND_BACKGROUND}`,
  },
];

/** The look's `layout` text: one full-body model panel, keys in this order, no spaces. */
export function lookLayout(look: StyleLook): string {
  return JSON.stringify({
    feature: 'STYLE_SUGGESTION',
    layout: { rows: 1, columns: 1, gap: 'small' },
    panels: [
      {
        id: look.panelId,
        row: 1,
        column: 1,
        type: 'MODEL_TRYON',
        settings: {
          model: 'auto',
          gender: 'auto',
          styleMood: look.styleMood,
          faceVisibility: 'visible',
          framing: 'full_body',
          background: look.background,
          pose: look.pose,
          accessories: 'moderate',
        },
      },
    ],
  });
}

export interface StyleInputs {
  /** The address of the garment the looks are built around; empty when there is none. */
  garmentPicture: string;
  /** The fitted picture, else the model picture; empty when there is none. */
  modelPicture: string;
  /** The result's job code; empty when there is none. */
  sessionId: string;
}

type Send = typeof sendOperation;

/**
 * How long one look is waited for. The overlay has no close control while it
 * loads, so a look that never answers counts as failed after this.
 */
export const STYLE_LOOK_WAIT_MS = 120_000;

/** The variables of one look's request; absent inputs are left out. */
export function lookVariables(look: StyleLook, inputs: StyleInputs) {
  return {
    garmentImage: inputs.garmentPicture,
    ...(inputs.modelPicture ? { modelImage: inputs.modelPicture } : {}),
    layout: lookLayout(look),
    customInstruction: look.instruction,
    aspectRatio: '3:4',
    engine: 'v3.1',
    useWatermark: false,
    ...(inputs.sessionId ? { sessionId: inputs.sessionId + look.sessionSuffix } : {}),
  };
}

export interface StyleLooksOutcome {
  /** The pictures of the looks that succeeded, in look order. */
  pictures: string[];
  /** Each look's answer, or its failure. */
  answers: unknown[];
}

/**
 * Requests the three looks at once and waits for all of them. A look that
 * fails, or answers without success or a picture, is simply missing.
 */
export async function requestStyleLooks(
  inputs: StyleInputs,
  signal?: AbortSignal,
  send: Send = sendOperation,
  waitMs = STYLE_LOOK_WAIT_MS,
): Promise<StyleLooksOutcome> {
  const token = useAuthStore.getState().token;
  const answers = await Promise.all(
    STYLE_LOOKS.map((look) => send('StyleSuggestion', lookVariables(look, inputs), { token, signal, timeoutMs: waitMs }).catch((error: unknown) => error)),
  );
  const pictures = answers.flatMap((answer) => {
    const payload = (answer as { styleSuggestion?: { success?: unknown; resultImageUrl?: unknown } | null } | null)?.styleSuggestion;
    const url = payload?.success === true && typeof payload.resultImageUrl === 'string' ? payload.resultImageUrl.trim() : '';
    return url ? [url] : [];
  });
  return { pictures, answers };
}
