// The personal-colour screen's address: what its query says, the address that
// reopens a shown result, and where back leads for each screen it was opened
// from.

export const PERSONAL_COLOR_PATH = '/personal-color';

export interface PersonalColorParams {
  /** Reopen this finished analysis. */
  analysisId: string | null;
  /** The screen it was opened from: "selection", "measure", "result", or another text / none. */
  from: string | null;
  /** With "from" = "measure": the measurement screen's own return address. */
  returnTo: string | null;
  /** The fitting result it was opened from; also the fitting job a new analysis is linked to. */
  resultId: string | null;
  styleSuggestionUrl: string | null;
  previewMode: string | null;
}

export function readParams(search: string): PersonalColorParams {
  const query = new URLSearchParams(search);
  const value = (name: string) => query.get(name) || null;
  return {
    analysisId: value('analysisId'),
    from: value('from'),
    returnTo: value('returnTo'),
    resultId: value('resultId'),
    styleSuggestionUrl: value('styleSuggestionUrl'),
    previewMode: value('previewMode'),
  };
}

const part = (name: string, value: string | null) => (value ? `&${name}=${encodeURIComponent(value)}` : '');

/** The address that reopens the shown analysis `analysisId`, keeping where the screen was opened from. */
export function resultAddress(analysisId: string, params: PersonalColorParams): string {
  return (
    `${PERSONAL_COLOR_PATH}?analysisId=${encodeURIComponent(analysisId)}` +
    part('from', params.from) +
    part('resultId', params.resultId) +
    part('styleSuggestionUrl', params.styleSuggestionUrl) +
    part('previewMode', params.previewMode)
  );
}

/** Whether back leads to a screen of the visit ("Go Back") rather than to a new photo. */
export function returnsToVisit(params: PersonalColorParams): boolean {
  return params.from === 'selection' || params.from === 'measure' || params.from === 'result';
}

export interface BackTarget {
  to: string;
  /** The personal-colour record is reset first (a new photo is taken). */
  resetFirst: boolean;
}

/** Where back leads. */
export function backTarget(params: PersonalColorParams): BackTarget {
  switch (params.from) {
    case 'selection':
      return { to: '/selection', resetFirst: false };
    case 'measure':
      return { to: params.returnTo ? `/measure?returnTo=${encodeURIComponent(params.returnTo)}` : '/measure', resetFirst: false };
    case 'result': {
      let to = params.resultId ? `/result?resultId=${encodeURIComponent(params.resultId)}` : '/result';
      if (params.styleSuggestionUrl) {
        to += `${to.includes('?') ? '&' : '?'}styleSuggestionUrl=${encodeURIComponent(params.styleSuggestionUrl)}`;
        to += part('previewMode', params.previewMode);
      }
      return { to, resetFirst: false };
    }
    default:
      return { to: '/camera?target=personal-color', resetFirst: true };
  }
}
