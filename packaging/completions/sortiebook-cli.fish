# fish completion for sortiebook-cli: the commands, the options each command takes and their
# values; after --pilot (-p), the names of the pilots of the log files already on the line, as
# `sortiebook-cli pilots` lists them. A log file, and --output's file, complete as files.
#
# A new option gets a line below, its -n naming the commands it applies to; one that takes
# a value gets -r (any value) or -x -a with its values, and goes into the list of
# __sortiebook_cli_pilots.

# The pilots of the logs on the line, read with the --codepage given. A - is standard input,
# no file to read; after --, every word is a log.
function __sortiebook_cli_pilots
    set -l tokens (commandline -opc)
    set -l logs
    set -l codepage
    set -l command
    set -l skip
    set -l ended
    for token in $tokens[2..-1]
        if test -n "$skip"
            test "$skip" = --codepage; and set codepage $token
            set skip
            continue
        end
        if test -z "$ended"
            switch $token
                case --
                    set ended 1
                    continue
                case --pilot -p --squadron --missions --since --until --columns --format -f --output -o --codepage
                    set skip $token
                    continue
                case '--codepage=*'
                    set codepage (string replace -- --codepage= '' $token)
                    continue
                case '-?*'
                    continue
            end
        end
        if test -z "$command"
            set command $token
        else if test "$token" != -
            set -a logs $token
        end
    end
    test (count $logs) -gt 0; or return
    $tokens[1] pilots $logs (test -n "$codepage"; and printf '%s\n' --codepage $codepage) 2>/dev/null | string replace -r '\r$' ''
end

set -l commands pilots report summary sorties
complete -c sortiebook-cli -f
complete -c sortiebook-cli -n "not __fish_seen_subcommand_from $commands" -a pilots -d 'every pilot who takes a seat'
complete -c sortiebook-cli -n "not __fish_seen_subcommand_from $commands" -a report -d 'one line per mission the pilot flew'
complete -c sortiebook-cli -n "not __fish_seen_subcommand_from $commands" -a summary -d 'missions, time flown, per aircraft'
complete -c sortiebook-cli -n "not __fish_seen_subcommand_from $commands" -a sorties -d 'one row per sortie'
complete -c sortiebook-cli -n "not __fish_seen_subcommand_from $commands" -s V -l version -d 'show the version'
complete -c sortiebook-cli -s h -l help -d 'show the usage and the options'
# The logs.
complete -c sortiebook-cli -n "__fish_seen_subcommand_from $commands" -F

complete -c sortiebook-cli -n '__fish_seen_subcommand_from report summary sorties' -s p -l pilot -x -a '(__sortiebook_cli_pilots)' -d 'the pilot'
complete -c sortiebook-cli -n '__fish_seen_subcommand_from report summary' -l squadron -x -d 'every pilot whose name holds TAG'
complete -c sortiebook-cli -n '__fish_seen_subcommand_from report summary sorties' -l all-pilots -d 'every pilot of the roster'
complete -c sortiebook-cli -n '__fish_seen_subcommand_from report summary sorties' -l coop -d 'cooperative missions'
complete -c sortiebook-cli -n '__fish_seen_subcommand_from report summary sorties' -l dogfight -d 'dogfight missions'
complete -c sortiebook-cli -n '__fish_seen_subcommand_from report summary' -l missions -x -a 'net any' -d 'the folders missions are read from'
complete -c sortiebook-cli -n '__fish_seen_subcommand_from report summary' -l every-sortie -d 'every sortie of a dogfight-style mission'
complete -c sortiebook-cli -n '__fish_seen_subcommand_from summary' -l combat -d "each pilot's combat figures"
complete -c sortiebook-cli -n '__fish_seen_subcommand_from report summary' -l since -x -d 'missions of DATE (YYYY-MM-DD) and after'
complete -c sortiebook-cli -n '__fish_seen_subcommand_from report summary' -l until -x -d 'missions of DATE (YYYY-MM-DD) and before'
complete -c sortiebook-cli -n '__fish_seen_subcommand_from report' -l columns -x -a '(__fish_append , date mission time elapsed aircraft status all none)' -d 'the columns of a text report'
complete -c sortiebook-cli -n '__fish_seen_subcommand_from report' -l tabs -d 'a tab after each column of a text report'
complete -c sortiebook-cli -n '__fish_seen_subcommand_from report sorties' -s f -l format -x -a 'text csv json' -d 'the output format'
complete -c sortiebook-cli -n '__fish_seen_subcommand_from summary' -s f -l format -x -a 'text csv json html' -d 'the output format'
complete -c sortiebook-cli -n '__fish_seen_subcommand_from report summary sorties' -l csv-for-spreadsheets -d 'csv whose cells a spreadsheet shows as text'
complete -c sortiebook-cli -n '__fish_seen_subcommand_from report summary sorties' -s o -l output -r -F -d 'the file the report is written to'
complete -c sortiebook-cli -n '__fish_seen_subcommand_from report summary sorties' -l follow -d 'go on reading the log as the server writes it'
complete -c sortiebook-cli -n "__fish_seen_subcommand_from $commands" -l codepage -x -a '1250 1251 1252' -d 'the code page the log is written in'
