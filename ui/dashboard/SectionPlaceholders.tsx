import * as m from 'motion/react-m';

/** The prediction-markets section, not built yet. */
export function KalshiPlaceholder() {
  return (
    <m.div
      className="empty-section"
      initial={{ opacity: 0, y: 8 }}
      animate={{ opacity: 1, y: 0 }}
      exit={{ opacity: 0 }}
      transition={{ y: { type: 'spring', stiffness: 500, damping: 25 }, opacity: { duration: 0.3 } }}
    >
      <span className="empty-section__caption">Prediction markets</span>
      <h1 className="empty-section__title">Kalshi</h1>
      <span className="empty-section__soon">Coming soon</span>
    </m.div>
  );
}
