/* Every libmpv entry point the binding resolves except mpv_render_context_free. */
void mpv_create(void) {}
/* Only the symbol name counts: each stub has an empty body and not libmpv's real signature, so it
   can be looked up but must not be called. */
void mpv_initialize(void) {}
void mpv_set_option_string(void) {}
void mpv_set_option(void) {}
void mpv_command_async(void) {}
void mpv_get_property(void) {}
void mpv_observe_property(void) {}
void mpv_wait_event(void) {}
void mpv_set_wakeup_callback(void) {}
void mpv_terminate_destroy(void) {}
void mpv_render_context_create(void) {}
void mpv_render_context_render(void) {}
void mpv_render_context_update(void) {}
void mpv_render_context_set_update_callback(void) {}
void mpv_error_string(void) {}
void mpv_free(void) {}
/* The real function returns a version number; this one returns nothing, so no version can be read
   from it. */
void mpv_client_api_version(void) {}
