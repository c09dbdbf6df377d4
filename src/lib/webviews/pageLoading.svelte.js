// Web-page widgets whose page is loading again after its web process ended, as the core reports
// them with the event widget://loading ({ id, loading }): each panel shows as loading, its native
// view hidden, until the core has the page again.
export const PAGE_LOADING_EVENT = 'widget://loading';

/** id → true while the widget's page is loading again. */
export const loadingPages = $state({});

export function setPageLoading(id, loading) {
  if (loading) loadingPages[id] = true;
  else delete loadingPages[id];
}
