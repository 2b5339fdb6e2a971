// The canvas's size on the page. The canvas takes the largest whole number
// of device pixels per screen pixel that fits the room beside the side panel,
// or above it where that gives a larger picture (narrow screens, phones): so
// at any device pixel ratio every screen pixel covers the same device pixels.
// Where not even one CSS pixel per screen pixel fits, the canvas fills the
// room at a fractional scale, with nearest sampling (image-rendering).
'use strict';

window.BrixoLayout = (function () {
  const PAD = 16;        // the page's padding, and the gap between canvas and panel
  const PANEL = 240;     // the side panel's least width

  // { width, height } in CSS pixels for a screen of w x h pixels in a room
  // of roomWidth x roomHeight CSS pixels at device pixel ratio `ratio`.
  function fit(w, h, roomWidth, roomHeight, ratio) {
    const fraction = Math.min(roomWidth / w, roomHeight / h);
    if (fraction >= 1) {
      const devicePixels = Math.max(1, Math.floor(Math.min(roomWidth * ratio / w, roomHeight * ratio / h)));
      return { width: w * devicePixels / ratio, height: h * devicePixels / ratio };
    }
    // Whole device pixels for the canvas as a whole.
    const width = Math.max(1, Math.floor(w * fraction * ratio)) / ratio;
    return { width, height: width * h / w };
  }

  // Sizes `canvas` and puts `main` beside or stacked.
  function apply(canvas, main) {
    const ratio = window.devicePixelRatio || 1;
    const w = canvas.width;
    const h = canvas.height;
    // The room left by the page's padding and the scroll bar's gutter.
    const pageWidth = document.documentElement.clientWidth || window.innerWidth;
    const pageHeight = window.innerHeight;
    const roomHeight = pageHeight - 2 * PAD;
    const beside = fit(w, h, pageWidth - 3 * PAD - PANEL, roomHeight, ratio);
    const above = fit(w, h, pageWidth - 2 * PAD, roomHeight, ratio);
    const stacked = above.width > beside.width;
    const size = stacked ? above : beside;
    main.dataset.layout = stacked ? 'stacked' : 'beside';
    canvas.style.width = size.width + 'px';
    canvas.style.height = size.height + 'px';
    return size;
  }

  // Keeps the canvas fitted as the window, the zoom or the mode changes.
  function keep(canvas, main) {
    const again = () => apply(canvas, main);
    window.addEventListener('resize', again);
    let ratioQuery = null;
    const watchRatio = () => {
      if (ratioQuery) ratioQuery.removeEventListener('change', onRatio);
      ratioQuery = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
      ratioQuery.addEventListener('change', onRatio);
    };
    function onRatio() {
      again();
      watchRatio();
    }
    watchRatio();
    again();
    return again;
  }

  return { fit, apply, keep };
})();
