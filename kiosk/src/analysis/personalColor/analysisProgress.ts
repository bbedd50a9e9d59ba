// The waiting page's progress: a slow climb while the analysis runs, a quick
// run-up once its result is in, and the moment the result page is shown. The
// stage messages it names, in each language.

import { useEffect, useRef, useState } from 'react';

export const PROGRESS_TICK_MS = 100;
/** Added every tick while the request runs: 92 % after ten seconds. */
export const PROGRESS_STEP = 0.92;
export const PROGRESS_CEILING = 92;
/** Added every tick once the result is in. */
export const RUN_UP_STEP = 4;
/** From the result's arrival to the result page. */
export const REVEAL_DELAY_MS = 400;

/**
 * Progress of an analysis this screen watched run. `running`: the request is
 * on its way; `succeeded`: it ended with a result. Returns the progress in
 * per cent and whether the result page may show (400 ms after the result
 * came in). Nothing moves for a request the screen never saw running.
 */
export function useAnalysisProgress(running: boolean, succeeded: boolean): { progress: number; revealed: boolean } {
  const [progress, setProgress] = useState(0);
  const [revealed, setRevealed] = useState(false);
  const sawRunning = useRef(false);
  if (running) sawRunning.current = true;
  const finishing = !running && succeeded && sawRunning.current;

  useEffect(() => {
    if (!running) return;
    const timer = setInterval(() => setProgress((p) => Math.min(PROGRESS_CEILING, hundredths(p + PROGRESS_STEP))), PROGRESS_TICK_MS);
    return () => clearInterval(timer);
  }, [running]);

  useEffect(() => {
    if (!finishing) return;
    const runUp = setInterval(() => setProgress((p) => Math.min(100, p + RUN_UP_STEP)), PROGRESS_TICK_MS);
    const reveal = setTimeout(() => setRevealed(true), REVEAL_DELAY_MS);
    return () => {
      clearInterval(runUp);
      clearTimeout(reveal);
    };
  }, [finishing]);

  return { progress, revealed };
}

// Kept to hundredths, so that a hundred steps make 92 exactly.
const hundredths = (value: number) => Math.round(value * 100) / 100;

const STAGE_THRESHOLDS = [0, 20, 40, 60, 85] as const;

const STAGE_MESSAGES: Readonly<Record<string, readonly string[]>> = {
  ko: ['피부 톤 분석 중...', '대조 및 언더톤 분석 중...', 'AI 컬러 드레이핑 실행 중...', '퍼스널 컬러 계절 분석 중...', '추천 컬러 팔레트 생성 중...'],
  en: [
    'Analyzing skin tone...',
    'Analyzing contrast and undertones...',
    'Running AI color draping...',
    'Determining seasonal palette...',
    'Generating color recommendations...',
  ],
  ja: [
    '肌のトーンを分析しています...',
    'コントラストとアンダートーンを分析しています...',
    'AIカラードレープを実行しています...',
    'パーソナルカラーの季節を判定しています...',
    'おすすめのカラーパレットを生成しています...',
  ],
  'zh-CN': ['正在分析肤色...', '正在分析对比度与底色...', '正在进行 AI 色彩测试...', '正在确定个人色彩季节...', '正在生成推荐色卡...'],
  'zh-TW': ['正在分析膚色...', '正在分析對比度與底色...', '正在進行 AI 色彩測試...', '正在確定個人色彩季節...', '正在生成推薦色卡...'],
  vi: [
    'Đang phân tích tông da...',
    'Đang phân tích độ tương phản và undertone...',
    'Đang chạy draping màu AI...',
    'Đang xác định bảng màu theo mùa...',
    'Đang tạo đề xuất màu sắc...',
  ],
  th: [
    'กำลังวิเคราะห์โทนผิว...',
    'กำลังวิเคราะห์ความต่างและอันเดอร์โทน...',
    'กำลังทดสอบเทียบสีด้วย AI...',
    'กำลังวิเคราะห์ฤดูกาลของสีผิว...',
    'กำลังสร้างคำแนะนำพาเลทสี...',
  ],
};

/** The message of the last stage whose threshold `progress` has reached; English for a language without its own list. */
export function stageMessage(progress: number, language: string): string {
  const messages = Object.prototype.hasOwnProperty.call(STAGE_MESSAGES, language) ? STAGE_MESSAGES[language] : STAGE_MESSAGES.en;
  let stage = 0;
  STAGE_THRESHOLDS.forEach((threshold, index) => {
    if (progress >= threshold) stage = index;
  });
  return messages[stage];
}
