// Addresses of the outside services the online screens link to. They belong
// to the cloud configuration, beside the server address.

export {
  CONFIGURED_BARCODE_IMAGE_BASE as BARCODE_IMAGE_BASE,
  CONFIGURED_ORDER_TRACKING_BASE as ORDER_TRACKING_BASE,
  orderTrackingBase,
} from '../cloud/config';
