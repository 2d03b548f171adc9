// Placeholder until the store API's row mapper lands.
import type { StockMovement } from '../../engine';
export function movementFromServerRow(row: unknown): StockMovement {
  return row as StockMovement;
}
