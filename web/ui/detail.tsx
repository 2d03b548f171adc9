import styled from 'styled-components';
import { Card } from '../frame/page-frame/Card';
import { DISPLAY_FONT } from './theme';

export const SummaryBand = styled(Card)`
  display: grid;
  /* A cell is never narrower than its figure, so an amount stays on one line. */
  grid-template-columns: minmax(min-content, 1.4fr) minmax(min-content, 1fr);
  margin-bottom: 2.25rem;
  @media (max-width: 900px) { grid-template-columns: 1fr; }
`;

export const SummaryCell = styled.div`
  display: flex;
  flex-direction: column;
  padding: 1.125rem;
  & + & { border-left: 1px solid #DFDED8; }
  @media (max-width: 900px) {
    & + & { border-left: none; border-top: 1px solid #DFDED8; }
  }
`;

export const SummaryLabel = styled.div`
  font-size: 0.875rem;
  color: #625849;
`;

export const SummaryFigure = styled.div`
  display: flex;
  flex-wrap: wrap;
  white-space: nowrap;
  align-items: center;
  gap: 0.625rem;
  margin-top: 0.375rem;
  font-family: ${DISPLAY_FONT};
  font-weight: 500;
  font-size: 1.875rem;
  line-height: 1.15;
  letter-spacing: -0.02em;
  font-variant-numeric: tabular-nums;
`;

export const SummarySub = styled.div`
  margin-top: 0.375rem;
  font-size: 0.9375rem;
  color: #625849;
  & .late { color: #EE2C2C; }
`;

export const DetailColumns = styled.div`
  display: grid;
  grid-template-columns: minmax(0, 2fr) minmax(0, 1fr);
  gap: 1.75rem;
  align-items: start;
  margin-bottom: 1.75rem;
  @media (max-width: 1100px) { grid-template-columns: minmax(0, 1fr); }
`;

export const DetailStack = styled.div`
  display: flex;
  flex-direction: column;
  gap: 1.75rem;
  min-width: 0;
  @media (max-width: 1100px) { display: contents; }
`;

export const ItemsTable = styled.table`
  width: 100%;
  table-layout: fixed;
  border-collapse: collapse;
  font-size: 0.875rem;
  & th {
    text-align: left;
    font-weight: 450;
    font-size: 0.8125rem;
    color: #625849;
    padding: 0.75rem 1.125rem;
    border-bottom: 1px solid #DFDED8;
  }
  & tbody td {
    height: 2.75rem;
    padding: 0 1.125rem;
    border-bottom: 1px solid #DFDED8;
    white-space: nowrap;
    overflow: hidden;
    text-overflow: ellipsis;
  }
  & tbody tr:last-child td { border-bottom: none; }
  & .num { text-align: right; font-variant-numeric: tabular-nums; }
  & .muted { color: #625849; }
  & tfoot td { padding: 0.5rem 1.125rem; font-weight: 500; font-size: 0.9375rem; }
`;

export const DefinitionList = styled.dl<{ $labelWidth?: string }>`
  & > div {
    display: flex;
    justify-content: space-between;
    gap: 1rem;
    min-height: 2.75rem;
    padding: 0.625rem 1.125rem;
    border-bottom: 1px solid #DFDED8;
  }
  & > div:last-child { border-bottom: none; }
  & dt { font-size: 0.875rem; line-height: 1.5rem; color: #625849; flex: none; }
  & dd { font-size: 0.875rem; line-height: 1.5rem; text-align: right; overflow-wrap: anywhere; min-width: 0; }
  & dd.none { color: #8C8174; }
  ${(p) =>
    p.$labelWidth
      ? `
    & > div {
      display: grid;
      grid-template-columns: ${p.$labelWidth} minmax(0, 1fr);
      align-items: center;
      height: 2.75rem;
      padding: 0 1.125rem;
    }
    & dd { text-align: left; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
  `
      : ''}
`;

export const TwoColumnGrid = styled.div`
  display: grid;
  grid-template-columns: repeat(2, minmax(0, 1fr));
  gap: 1rem;
  @media (max-width: 720px) { grid-template-columns: minmax(0, 1fr); }
`;
