// The cameras offered to the operator: the default camera first, then the
// connected cameras without the virtual ones, named by their labels.

import { listDevicesWithLabels, videoInputs } from './media';

export interface CameraOption {
  /** null: the web engine's default camera. */
  deviceId: string | null;
  label: string;
}

/** Virtual cameras (streaming software and the like) are left out; OBSBOT makes real ones. */
function isVirtualCamera(label: string): boolean {
  const lower = label.toLowerCase();
  return lower.includes('virtual') || (lower.includes('obs') && !lower.includes('obsbot'));
}

/**
 * The list from a device listing. `defaultLabel` names the default camera and
 * `cameraWord` starts the name of a camera without a label ("Camera 2").
 */
export function buildCameraOptions(devices: readonly MediaDeviceInfo[], defaultLabel: string, cameraWord: string): CameraOption[] {
  const inputs = videoInputs(devices);
  const real = inputs.filter((device) => !isVirtualCamera(device.label));
  const kept = real.length > 0 ? real : inputs;
  return [
    { deviceId: null, label: defaultLabel },
    ...kept.map((device, index) => ({ deviceId: device.deviceId, label: device.label || `${cameraWord} ${index + 1}` })),
  ];
}

/** Lists the cameras now connected; a failed listing is logged and gives no devices. */
export async function listCameraDevices(): Promise<MediaDeviceInfo[]> {
  try {
    return await listDevicesWithLabels((error) =>
      console.warn('[CameraList] Temporary stream access denied or failed in settings:', error),
    );
  } catch (error) {
    console.error('[CameraList] Failed to list camera devices:', error);
    return [];
  }
}
