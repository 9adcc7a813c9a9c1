# The order of the libraries: zz_layer(STEP library...), lowest first. A
# library may include the headers of its own library, of the libraries of
# the lines above it and of the others of its own line; tools/layercheck.py
# checks the includes against this order. STEP is the library's step in the
# order in which the system is built; the third-party and engine libraries
# (steps 1, 7 and 8) come below every application library.
zz_layer(0 script_vm)
zz_layer(1 qv_base)
zz_layer(7 qv_scene qv_audio)
zz_layer(8 qv_render qv_input)
zz_layer(2 frond_memory platform_runtime)
zz_layer(23 social_session)
# The network channels, the game-server client and the telemetry client need
# only the platform runtime: every library above reports and connects
# through them. The telemetry catalogue's states, parameters and event types
# over the telemetry client; the game-server records over the channels.
zz_layer(20 platform_net)
zz_layer(28 telemetry_catalogue)
zz_layer(21 platform_records)
zz_layer(2 app_platform)
zz_layer(3 frond_core)
zz_layer(4 frond_nodes)
zz_layer(5 frond_flow)
zz_layer(6 physics physics_emitters)
zz_layer(25 game_hooks)
# The display manager (display, graphics context, frame buffers, post
# effects) and the game flow over the renderer's flow manager, which loads
# and uploads in the background: the renderer's, below the table that draws
# through them and switches flows.
zz_layer(8 game_flow)
# The sound manager over the mixer's voices, through which the table's
# sounds, the physics' collision sounds, the menus and the music play.
zz_layer(7 sfx_manager)
# The application object and the string tables of the shell, which the
# table's libraries read (game-data path, languages, device class, texts).
zz_layer(15 app_base)
# The table's libraries, each over those it plays through: the catalogue;
# the display's device and the input; the elements; the scene; the logic
# host over the scene it owns; the flow object and the program's own run.
zz_layer(9 table_catalogue)
zz_layer(9 dotmatrix table_controls)
zz_layer(9 frond_wyn)
zz_layer(9 table_scene)
zz_layer(9 logic_host)
zz_layer(9 table_flow program_run)
# The game's event classes, fired from the application shell up; the metric
# system and its listeners stay at the top.
zz_layer(28 metric_events)
# The application shell; its services, the remote data and the direct
# table start over it; the frame step, which runs them all, over those.
zz_layer(15 app_shell)
zz_layer(15 shell_utils remote_data direct_start)
zz_layer(15 frame_step)
zz_layer(16 gui)
# The online records (online configuration's base, user extra data, friends'
# leaderboards' rows) over the GUI, whose fonts fit the players' names.
zz_layer(25 online_base)
# The platform dialogs (agreement, advertisement's video and page, feedback
# mail, keyboards) over the GUI shell whose message boxes and keyboard view
# they show.
zz_layer(17 tov_gui)
zz_layer(17 platform_dialogs)
zz_layer(19 tov_offers tov_legal tov_collection)
zz_layer(22 account)
zz_layer(23 scores)
zz_layer(24 store)
zz_layer(25 metagame)
zz_layer(26 product_screens)
zz_layer(28 metrics)
zz_layer(28 app_entry)
