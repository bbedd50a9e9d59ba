import { cleanup, renderHook } from '@testing-library/react';
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { useFittingSession } from '../../fitting/session/fittingSession';
import { adviseSizeForVisit, useSizeAdvice } from './useSizeAdvice';

afterEach(cleanup);

const TOP = { url: 'https://img.example/top.jpg', subcategory: 'top' };

describe('size advice of the visit', () => {
  it('follows the measurements held by the session', () => {
    act(() => {
      useFittingSession.getState().setMeasurements(null);
      useFittingSession.getState().setSelectedTop(TOP);
    });
    const { result } = renderHook(() => useSizeAdvice());
    expect(result.current).toEqual([]);
    expect(adviseSizeForVisit('top', TOP)).toBeNull();

    act(() => useFittingSession.getState().setMeasurements({ upper_body_length: 64, shoulder_width: 44.5, chest_circumference: 98, arm_length: 58 }));
    expect(result.current.map((e) => [e.slot.kind, e.fitSize, e.looseSize])).toEqual([['top', 'S', 'M']]);
    expect(adviseSizeForVisit('top', TOP)).toBe('S');
  });
});
