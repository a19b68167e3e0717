// SDL2 backend: filled in by the front-end work.
