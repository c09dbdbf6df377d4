// The maker's addresses that the interface itself opens or shows. They are fixed when the
// interface is built; the core's own deployment values (update server, mail relay) live in its
// deployment file.

/** The release-notes page on the maker's update server, shown in the News dialog when reachable. */
export const releaseNotesUrl = 'https://brenquista.de/updates/dashboard/history.html';

/** The maker's web site, opened from the About drawer. */
export const makerSiteUrl = 'https://brenquista.de';

/** The maker's name as the About drawer, the credits and the licence agreement show it. */
export const makerName = 'Brenquista';

/** The first year of the maker's copyright line. */
export const makerSince = 2016;
