// The page's module: the packed content is at /content.
Module.preRun = (Module.preRun || []).concat(() => {
  ENV.SIREN_CONTENT_DIR = '/content';
});
