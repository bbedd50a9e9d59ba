import { useEffect, useRef } from 'react';
import { useSoundStore } from '../../frame/sound/soundStore';
import { useSettingsStore } from '../../frame/stores/settingsStore';
import { getGlobalCameraStream, releaseGlobalCameraStream } from '../camera';
import { createMotionFrameReader, startMotionWatcher } from './motionWake';

/**
 * Watches the camera for movement while the standby screen shows, auto wake is
 * on and the kiosk is active, and calls `onWake` (about once a second while
 * somebody moves). With wake off or the kiosk inactive the camera is given back.
 * Nothing starts before `ready`.
 */
export function useMotionWake(onWake: () => void, ready: boolean): void {
  const enabled = useSettingsStore((s) => s.isAutoWakeEnabled);
  const active = useSoundStore((s) => s.isAppActive);
  const onWakeRef = useRef(onWake);
  onWakeRef.current = onWake;

  useEffect(() => {
    if (!ready) return;
    if (!enabled || !active) {
      releaseGlobalCameraStream();
      return;
    }
    const watcher = startMotionWatcher({
      openStream: () => getGlobalCameraStream('[StandbyMotion]'),
      releaseStream: releaseGlobalCameraStream,
      readFrame: createMotionFrameReader(),
      createVideo: () => document.createElement('video'),
      onWake: () => onWakeRef.current(),
    });
    // Leaving standby keeps the stream for the next screen; turning wake off or going inactive gives it back.
    const settingsOff = () => !useSettingsStore.getState().isAutoWakeEnabled || !useSoundStore.getState().isAppActive;
    return () => watcher.stop(settingsOff());
  }, [enabled, active, ready]);
}
