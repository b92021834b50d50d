# End-to-end runs of siren-city: every mission won by the bot, the four ways
# of failing in three missions each (crashing in four), the campaign on several seeds, and the
# traces of one seed and of two.
# Label: e2e (ctest -L e2e).
set(siren_city $<TARGET_FILE:siren-city>)
set(e2e_dir ${CMAKE_CURRENT_SOURCE_DIR}/app/e2e)

function(siren_e2e name code match)
  add_test(NAME e2e.${name}
           COMMAND ${CMAKE_COMMAND} -DEXE=${siren_city} "-DARGS=${ARGN}" -DCODE=${code}
                   "-DMATCH=${match}" -P ${e2e_dir}/expect.cmake)
  set_tests_properties(e2e.${name} PROPERTIES LABELS e2e TIMEOUT 600)
endfunction()

# Each win is traced, and the trace read for what a player saw: the camera on
# the driven vehicle, the arrow's read-out, the fleeing targets running.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(fleeing_levels 1 2 4 8)
foreach(level RANGE 1 8)
  set(check ${Python3_EXECUTABLE} ${e2e_dir}/check_view.py)
  if(level IN_LIST fleeing_levels)
    set(check ${check} --flees)
  endif()
  # The checker's own arguments come before the trace file it is given.
  add_test(NAME e2e.win.${level}
           COMMAND ${CMAKE_COMMAND} -DEXE=${siren_city} "-DARGS=play;--level;${level}" -DCODE=0
                   "-DMATCH=level ${level}: complete"
                   -DTRACE=${CMAKE_CURRENT_BINARY_DIR}/e2e-view/win.${level}.jsonl
                   "-DVIEW_CHECK=${check}" -P ${e2e_dir}/expect.cmake)
  set_tests_properties(e2e.win.${level} PROPERTIES LABELS e2e TIMEOUT 600)
endforeach()
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/e2e-view)
siren_e2e(pause.1 0 "level 1: complete" play --level 1 --bot pause)

set(fail_hit-citizen "Game Fail, You hit citizen")
set(fail_crash "Game Fail, Low Health")
set(fail_water "Game Fail, Low Health")
set(fail_idle "Game Fail. Time Out")
# The fail screen's own line, which the fade does not cut short.
set(reason_hit-citizen "You hit a pedestrian.")
set(reason_crash "Your car was wrecked.")
set(reason_water "You drove into the water.")
set(reason_idle "You ran out of time.")
set(levels_hit-citizen 1 4 6)
set(levels_crash 1 4 6)
set(levels_water 2 5 8)
set(levels_idle 3 5 7)
foreach(mode hit-citizen crash water idle)
  foreach(level ${levels_${mode}})
    siren_e2e(${mode}.${level} 10 "level ${level}: fail \\(${fail_${mode}}\\) .${reason_${mode}}."
              play --level ${level} --bot ${mode})
  endforeach()
endforeach()

# Mission 7 drives the prison van.
siren_e2e(crash.7 10 "level 7: fail \\(${fail_crash}\\) .Your van was wrecked.." play --level 7 --bot crash)

siren_e2e(validate 0 "checked; no problems" validate)
# The demo scene on a chosen mission: its level manager's test mode shows
# that mission's layout, puts the car on its spawn point and saves the level.
siren_e2e(scene.demo 0 "scene Demo: mission 4, layout .Mission 4 Layout. on, .Police Car. at \\(2.5, 12.0\\); saved level 4"
          play --scene Demo --level 4)
siren_e2e(scene.unknown 2 "" play --scene Nowhere --level 1)
siren_e2e(help 0 "exit status" play --help)
siren_e2e(campaign 0 "8 of 8 missions complete" campaign)
# Sequence 2's rotation reaches the rewarded video at the fourth showing (the
# complete screen of mission 5); watched to the end, the kit sends RewardDone.
siren_e2e(campaign.reward 0 "\"ev\":\"ad\",\"op\":\"attempt\",\"sequence\":2,\"step\":\"rotation\",\"network\":\"REWARDEDVIDEOADS\",\"shown\":true}.*\"ev\":\"ad\",\"op\":\"RewardDone\"}"
          campaign --trace -)
# The traffic draws from the seed, so each seed is another city to get
# through: with the default seed of e2e.campaign, seeds 1 to 20, each its own
# test so that they run side by side (several once stood the police car nose
# to nose with a traffic car until it wrecked).
foreach(seed RANGE 2 20)
  siren_e2e(campaign.seed.${seed} 0 "8 of 8 missions complete" campaign --seed ${seed})
endforeach()
add_test(NAME e2e.seed_changes_the_run
         COMMAND ${CMAKE_COMMAND} -DEXE=${siren_city} -DDIR=${CMAKE_CURRENT_BINARY_DIR}/e2e-seeds
                 "-DARGS=play;--level;1" "-DSEEDS=3;4" -P ${e2e_dir}/seed_traces.cmake)
set_tests_properties(e2e.seed_changes_the_run PROPERTIES LABELS e2e TIMEOUT 600)

add_test(NAME e2e.same_seed_same_trace
         COMMAND ${CMAKE_COMMAND} -DEXE=${siren_city} -DDIR=${CMAKE_CURRENT_BINARY_DIR}/e2e-trace
                 "-DARGS=play;--level;2" -P ${e2e_dir}/same_trace.cmake)
set_tests_properties(e2e.same_seed_same_trace PROPERTIES LABELS e2e TIMEOUT 600)

# The ad kit on the executable: sequence 1 asks its first network as the
# mission starts; with no fill the sequences fall over in their order
# (rotation, first fail-over, second), and with fill the interstitial shows.
function(siren_e2e_ads name match)
  add_test(NAME e2e.ads.${name}
           COMMAND ${CMAKE_COMMAND} -DEXE=${siren_city} "-DARGS=${ARGN}" "-DMATCH=${match}"
                   -P ${e2e_dir}/ad_trace.cmake)
  set_tests_properties(e2e.ads.${name} PROPERTIES LABELS e2e TIMEOUT 600)
endfunction()
siren_e2e_ads(first_network "^1 rotation ADMOBINTERSTITIAL " play --level 1 --trace -)
siren_e2e_ads(filled "\n2 rotation ADMOBINTERSTITIAL true\n$"
              play --level 1 --bot pause --trace -)
siren_e2e_ads(failover
  "^1 rotation ADMOBINTERSTITIAL false\n1 failOver ADCOLONY false\n1 failOver2 ZENTAINTERSTITIAL true\n2 skippedFirst ADMOBINTERSTITIAL false\n2 rotation ADMOBINTERSTITIAL false\n2 failOver ZENTAINTERSTITIAL true\n$"
  play --level 1 --bot pause --ad-fill interstitial.fill=never,zoneVideo.fill=never --trace -)

# Each mission the bot wins, and one it loses, recorded and replayed.
function(siren_e2e_replay name code)
  add_test(NAME e2e.replay.${name}
           COMMAND ${CMAKE_COMMAND} -DEXE=${siren_city} -DDIR=${CMAKE_CURRENT_BINARY_DIR}/e2e-replay-${name}
                   -DCODE=${code} "-DARGS=${ARGN}" -P ${e2e_dir}/replay_trace.cmake)
  set_tests_properties(e2e.replay.${name} PROPERTIES LABELS e2e TIMEOUT 600)
endfunction()
foreach(level RANGE 1 8)
  siren_e2e_replay(${level} 0 play --level ${level})
endforeach()
siren_e2e_replay(crash.4 10 play --level 4 --bot crash)

# A window run driven by a click and key presses, replayed headless (needs
# Xvfb and xdotool): about a minute, most of it the mission's opening. Not in
# the sanitizer build: its key presses wait on wall-clock time, and there the
# opening alone can outlast them; the headless replays run there instead.
if(NOT SIREN_SANITIZE)
  add_test(NAME e2e.window_replay
           COMMAND xvfb-run -a -s "-screen 0 1280x720x24" sh ${e2e_dir}/window_replay.sh
                   ${siren_city} ${CMAKE_CURRENT_BINARY_DIR}/e2e-window-replay)
  set_tests_properties(e2e.window_replay PROPERTIES LABELS "desktop;e2e" TIMEOUT 600)
endif()

# No display and no arguments: the campaign, under a memory cap. Not in the
# sanitizer build, whose shadow memory does not fit under the cap.
if(NOT SIREN_SANITIZE)
  add_test(NAME e2e.no_display
           COMMAND sh ${e2e_dir}/no_display.sh ${siren_city} ${CMAKE_CURRENT_BINARY_DIR}/e2e-no-display)
  set_tests_properties(e2e.no_display PROPERTIES LABELS e2e TIMEOUT 600)
endif()

add_test(NAME e2e.replay.edited
         COMMAND ${CMAKE_COMMAND} -DEXE=${siren_city} -DDIR=${CMAKE_CURRENT_BINARY_DIR}/e2e-replay-edited
                 -P ${e2e_dir}/replay_edited.cmake)
set_tests_properties(e2e.replay.edited PROPERTIES LABELS e2e TIMEOUT 600)

# Output files that cannot be written: refused before the run with exit 2,
# or, when a write fails on the way (a full disk), exit 6; both say why.
function(siren_e2e_output name code err)
  add_test(NAME e2e.output.${name}
           COMMAND ${CMAKE_COMMAND} -DEXE=${siren_city} "-DARGS=${ARGN}" -DCODE=${code}
                   "-DERR_MATCH=${err}" -P ${e2e_dir}/expect.cmake)
  set_tests_properties(e2e.output.${name} PROPERTIES LABELS e2e TIMEOUT 600)
endfunction()
set(no_folder ${CMAKE_CURRENT_BINARY_DIR}/no-such-folder)
siren_e2e_output(trace_no_folder 2
  "--trace ${no_folder}/t.jsonl cannot be written: the folder ${no_folder} does not exist"
  play --level 1 --trace ${no_folder}/t.jsonl)
siren_e2e_output(record_folder 2 "--record /tmp cannot be written: it is a folder"
  campaign --record /tmp)
siren_e2e_output(shot_under_a_file 2
  "--screenshot-on ${CMAKE_BINARY_DIR}/CMakeCache.txt/m.png cannot be written: the folder ${CMAKE_BINARY_DIR}/CMakeCache.txt is a file"
  play --level 1 --window --screenshot-on menu ${CMAKE_BINARY_DIR}/CMakeCache.txt/m.png)
siren_e2e_output(trace_full 6 "cannot write the trace file \"/dev/full\": No space left"
  play --level 1 --trace /dev/full)
siren_e2e_output(record_full 6 "cannot write the replay file \"/dev/full\": No space left"
  play --level 1 --record /dev/full)

if(NOT SIREN_SANITIZE)
  add_test(NAME e2e.lost_saves
           COMMAND xvfb-run -a -s "-screen 0 1280x720x24" sh ${e2e_dir}/lost_saves.sh
                   ${siren_city} ${CMAKE_CURRENT_BINARY_DIR}/e2e-lost-saves)
  set_tests_properties(e2e.lost_saves PROPERTIES LABELS "desktop;e2e" TIMEOUT 600)
endif()

add_test(NAME e2e.rate_us
         COMMAND ${CMAKE_COMMAND} -DEXE=${siren_city} -DDIR=${CMAKE_CURRENT_BINARY_DIR}/e2e-rate-us
                 -DPYTHON=${Python3_EXECUTABLE} -P ${e2e_dir}/rate_us.cmake)
set_tests_properties(e2e.rate_us PROPERTIES LABELS e2e TIMEOUT 600)

# A display without OpenGL 3.3: exit 4, and the reason on the terminal.
if(NOT SIREN_SANITIZE)
  add_test(NAME e2e.no_gl33
           COMMAND xvfb-run -a -s "-screen 0 1280x720x24"
                   ${CMAKE_COMMAND} -E env MESA_GL_VERSION_OVERRIDE=2.1
                   ${CMAKE_COMMAND} -DEXE=${siren_city} "-DARGS=play;--level;1;--window;--bot;win"
                   -DCODE=4 "-DERR_MATCH=siren-city: no OpenGL 3.3 core context" -P ${e2e_dir}/expect.cmake)
  set_tests_properties(e2e.no_gl33 PROPERTIES LABELS "desktop;e2e" TIMEOUT 600)
endif()
