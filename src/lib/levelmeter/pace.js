// The pace of the meters' canvases. Each paint of the page costs its process and the program a
// fixed share however little it changes, so the canvases draw at the pace of the core's meter
// frames (one every 40 ms on a running input) rather than at the display's: at once when a frame
// brings something new, and, while a bar, a hold or the goniometer's fade still moves without
// one, from a timer at the same pace. Both canvases of a meter set their timers in the same turn,
// so that they change in one paint.

/** The time between two drawings of a picture that moves without new frames. */
export const PACE_MS = 40;

/** How long after a frame the canvases wait for the next one before they go on by themselves. */
export const FRAME_WAIT_MS = 50;

/** The display's frame, the unit of the goniometer's fade. */
export const DISPLAY_FRAME_MS = 1000 / 60;
