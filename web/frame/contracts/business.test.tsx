import { QueryClientProvider } from '@tanstack/react-query';
import { render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { useReceiptBusiness } from '../../sales/SaleDetail';
import { useStoreName } from '../../shifts/services';
import { StoreNotReadyError } from '../errors';
import { createQueryClient } from '../query';
import { BusinessSourceContext, type BusinessSource } from './business';

function PrintoutName() {
  return <p>Printouts: {useStoreName()}</p>;
}

function ReceiptName() {
  return <p>Receipts: {useReceiptBusiness()?.name ?? 'none yet'}</p>;
}

describe('the business record', () => {
  it('reaches every reader from the one source, also when the store was still opening at first', async () => {
    const get = vi
      .fn<BusinessSource['get']>()
      .mockRejectedValueOnce(new StoreNotReadyError())
      .mockResolvedValue({ id: 'b1', name: 'Mama Put Provisions', phone_no: '08031234567' });
    render(
      <QueryClientProvider client={createQueryClient()}>
        <BusinessSourceContext.Provider value={{ get }}>
          <PrintoutName />
          <ReceiptName />
        </BusinessSourceContext.Provider>
      </QueryClientProvider>,
    );
    expect(screen.getByText('Printouts: Your store')).toBeInTheDocument();
    expect(await screen.findByText('Printouts: Mama Put Provisions', {}, { timeout: 5000 })).toBeInTheDocument();
    expect(screen.getByText('Receipts: Mama Put Provisions')).toBeInTheDocument();
    // One read for the two of them, plus the retry of the store that was opening.
    expect(get).toHaveBeenCalledTimes(2);
  });
});
