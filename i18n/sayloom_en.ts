<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ko">
<context>
    <name>Cli</name>
    <message>
        <source>결과를 JSON으로 씁니다 (README의 형식)</source>
        <translation>Write the result as JSON (format in the README)</translation>
    </message>
    <message>
        <source>그래픽 처리 장치 없이 프로세서로만 인식합니다 (앱의 CPU 설정과 같음)</source>
        <translation>Recognize on the processor only, without the graphics processor (like the app&apos;s CPU setting)</translation>
    </message>
    <message>
        <source>노트의 대본을 텍스트 파일로 내보냅니다</source>
        <translation>Export a note&apos;s transcript as a text file</translation>
    </message>
    <message>
        <source>앱의 &apos;대본 텍스트&apos; 내보내기와 같은 내용을 UTF-8로 씁니다.
</source>
        <translation>Writes the same text as the app&apos;s transcript export, in UTF-8.
</translation>
    </message>
    <message>
        <source>노트의 녹음 전체를 WAV 파일 하나로 내보냅니다</source>
        <translation>Export a note&apos;s whole recording as one WAV file</translation>
    </message>
    <message>
        <source>16 kHz 모노 16비트 WAV입니다. FILE이 있으면 내보내기가 모두 성공했을 때만 바뀝니다.
</source>
        <translation>The file is 16 kHz mono 16-bit WAV. An existing FILE is replaced only when the whole export succeeds.
</translation>
    </message>
    <message>
        <source>노트의 대본을 SRT 자막으로 내보냅니다</source>
        <translation>Export a note&apos;s transcript as SRT subtitles</translation>
    </message>
    <message>
        <source>구간마다 번호 붙은 자막 하나, 번역이 있으면 둘째 줄에 씁니다. 빈 구간은 건너뛰고, 겹치거나
길이가 없는 시간은 재생기가 받아들이도록 고칩니다.
</source>
        <translation>Writes one numbered cue per segment, with its translation as a second line. Empty segments
are skipped; overlapping or zero-length times are adjusted so players accept them.
</translation>
    </message>
    <message>
        <source>노트의 대본을 WebVTT 자막으로 내보냅니다</source>
        <translation>Export a note&apos;s transcript as WebVTT subtitles</translation>
    </message>
    <message>
        <source>내용은 SRT 자막과 같고, &apos;WEBVTT&apos; 머리글로 시작합니다.
</source>
        <translation>Same content as the SRT subtitles, starting with a &apos;WEBVTT&apos; header.
</translation>
    </message>
    <message>
        <source>말하는 언어 (Whisper 언어 코드, 기본값 ko; auto는 자동 감지)</source>
        <translation>Spoken language (Whisper language code, default ko; auto to detect)</translation>
    </message>
    <message>
        <source>%1으로 씁니다</source>
        <translation>Write %1</translation>
    </message>
    <message>
        <source>JSON으로 씁니다 (README의 형식)</source>
        <translation>Write JSON (format in the README)</translation>
    </message>
    <message>
        <source>Sayloom 앱과 같은 데이터 폴더(SAYLOOM_DATA_DIR, 없으면 ~/.local/share/Sayloom Native)의 노트를
보고 내보내며, 저장된 오디오나 가진 소리 파일을 기기에서 받아씁니다.
</source>
        <translation>Views and exports the notes in the Sayloom app&apos;s data folder (SAYLOOM_DATA_DIR, or else
~/.local/share/Sayloom Native), and transcribes stored audio or any sound file on this computer.
</translation>
    </message>
    <message>
        <source>공통 옵션:
  -h, --help    도움말을 보여 줍니다 (명령 뒤에 붙이면 그 명령의 도움말)
  --version     버전을 보여 줍니다

종료 상태: 0 성공, 1 실패 (표준 오류에 이유), 2 잘못된 사용법
</source>
        <translation>Common options:
  -h, --help    Show help (after a command, that command&apos;s help)
  --version     Show the version

Exit status: 0 success, 1 failure (reason on standard error), 2 usage error
</translation>
    </message>
    <message>
        <source>사용법: sayloom-cli 명령 [인수] [옵션]</source>
        <translation>Usage: sayloom-cli COMMAND [ARGUMENTS] [OPTIONS]</translation>
    </message>
    <message>
        <source>명령:</source>
        <translation>Commands:</translation>
    </message>
    <message>
        <source>사용법:</source>
        <translation>Usage:</translation>
    </message>
    <message>
        <source>&apos;%1 명령 --help&apos;로 명령마다 자세한 설명을 볼 수 있습니다.</source>
        <translation>Run &apos;%1 COMMAND --help&apos; for the details of a command.</translation>
    </message>
    <message>
        <source>사용법: %1</source>
        <translation>Usage: %1</translation>
    </message>
    <message>
        <source>옵션:</source>
        <translation>Options:</translation>
    </message>
    <message>
        <source>알 수 없는 명령입니다: %1</source>
        <translation>Unknown command: %1</translation>
    </message>
    <message>
        <source>&apos;%1 --help&apos;로 사용법을 볼 수 있습니다.</source>
        <translation>Run &apos;%1 --help&apos; for usage.</translation>
    </message>
    <message>
        <source>--version은 혼자 씁니다.</source>
        <translation>--version takes no other arguments.</translation>
    </message>
    <message>
        <source>명령을 지정해 주세요.</source>
        <translation>No command given.</translation>
    </message>
    <message>
        <source>하위 명령을 지정해 주세요: %1</source>
        <translation>Missing subcommand: %1</translation>
    </message>
    <message>
        <source>인수가 부족합니다: %1이(가) 필요합니다.</source>
        <translation>Missing argument: %1 is required.</translation>
    </message>
    <message>
        <source>인수가 너무 많습니다: %1</source>
        <translation>Too many arguments: %1</translation>
    </message>
    <message>
        <source>알 수 없는 옵션입니다: %1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>값을 받지 않는 옵션입니다: %1</source>
        <translation>Option takes no value: %1</translation>
    </message>
    <message>
        <source>옵션에 값이 필요합니다: %1</source>
        <translation>Option needs a value: %1</translation>
    </message>
    <message>
        <source>함께 쓸 수 없는 옵션입니다: %1, %2</source>
        <translation>Options cannot be used together: %1, %2</translation>
    </message>
    <message>
        <source>노트 목록을 최근 것부터 보여 줍니다</source>
        <translation>List the notes, newest first</translation>
    </message>
    <message>
        <source>한 줄에 노트 하나: ID, 만든 시각(UTC), 길이, 상태(완료/미완료/녹음 중), 제목을 탭으로 나눠 씁니다.
읽지 못한 노트 폴더는 표준 오류에 알리고 건너뜁니다 (원본은 그대로 둡니다).
</source>
        <translation>One note per line, tab-separated: ID, creation time (UTC), length, state (complete/incomplete/recording),
title. Unreadable note folders are reported on standard error and skipped (they are left as they are).
</translation>
    </message>
    <message>
        <source>노트 하나의 정보와 대본을 보여 줍니다</source>
        <translation>Show a note&apos;s details and transcript</translation>
    </message>
    <message>
        <source>대본은 &apos;대본 텍스트&apos;로 내보낼 때와 같은 형식입니다.
</source>
        <translation>The transcript has the same format as the transcript export.
</translation>
    </message>
    <message>
        <source>저장된 오디오에서 노트의 대본을 다시 만듭니다</source>
        <translation>Rebuild a note&apos;s transcript from its stored audio</translation>
    </message>
    <message>
        <source>앱의 &apos;대본 복구&apos;와 같습니다: 오디오 조각마다 Whisper로 인식해 대본에 넣고 노트를 저장합니다.
Whisper 모델이 있어야 하며, 앱이 지금 녹음 중인 노트는 건드리지 않습니다.
</source>
        <translation>Same as the app&apos;s transcript recovery: each audio chunk is recognized with Whisper, added to the
transcript and the note saved. Needs the Whisper model; a note the app is recording is left alone.
</translation>
    </message>
    <message>
        <source>소리 파일을 받아써 표준 출력에 씁니다</source>
        <translation>Transcribe a sound file to standard output</translation>
    </message>
    <message>
        <source>libsndfile이 읽는 소리 파일(WAV, FLAC, Ogg 등)을 16 kHz 모노로 바꿔 녹음과 같은 8초 조각으로
나누고 차례로 인식합니다. 노트는 만들지 않습니다. 기본 출력은 구간마다 &apos;[시:분:초] 텍스트&apos; 한 줄입니다.
</source>
        <translation>Converts any sound file libsndfile reads (WAV, FLAC, Ogg and more) to 16 kHz mono, cuts it into
8-second chunks like a recording and recognizes them in order. No note is created. By default each
segment is printed as one &apos;[HH:MM:SS] text&apos; line.
</translation>
    </message>
    <message>
        <source>마이크 대신 시스템 오디오(기본 출력 장치에서 나는 소리)를 녹음합니다</source>
        <translation>Record system audio (what the default output plays) instead of the microphone</translation>
    </message>
    <message>
        <source>시스템 오디오를 녹음할 화면 번호 (1부터, 기본값 1; --system과 함께)</source>
        <translation>Number of the display to record system audio from (from 1, default 1; with --system)</translation>
    </message>
    <message>
        <source>말하는 언어 (Whisper 언어 코드, 기본값 ko)</source>
        <translation>Spoken language (Whisper language code, default ko)</translation>
    </message>
    <message>
        <source>노트 제목</source>
        <translation>Note title</translation>
    </message>
    <message>
        <source>인식된 구간을 한 줄에 JSON 객체 하나로 씁니다 (README의 형식)</source>
        <translation>Write each recognized segment as one JSON object per line (format in the README)</translation>
    </message>
    <message>
        <source>녹음 중인 조각을 미리 인식해 상태 줄에 보여 줍니다 (--json이면 &quot;interim&quot;: true 객체도 씁니다)</source>
        <translation>Preview the chunk being recorded on the status line (with --json, also write &quot;interim&quot;: true objects)</translation>
    </message>
    <message>
        <source>새 노트에 녹음하며 인식된 구간을 차례로 씁니다</source>
        <translation>Record into a new note and print segments as they are recognized</translation>
    </message>
    <message>
        <source>앱의 녹음 버튼과 같습니다: 같은 노트와 오디오 조각, 같은 인식 순서, 조각마다 노트를 저장합니다.
구간마다 &apos;[시:분:초] 텍스트&apos; 한 줄을 쓰고, 표준 오류가 터미널이면 경과 시간과 입력 레벨을
보여 줍니다. Ctrl+C(또는 SIGTERM)로 멈추면 노트를 저장하고 남은 조각을 인식한 뒤 끝나며, 한 번 더
누르면 곧바로 끝납니다 (끝난 조각은 이미 저장되어 있어 &apos;대본 복구&apos;로 처리할 수 있습니다).
Whisper 모델이 있어야 하며, 한 데이터 폴더에서는 앱과 합쳐 녹음 하나만 진행됩니다.
</source>
        <translation>Same as the app&apos;s record button: the same note and audio chunks, the same recognition order, and the
note saved after each chunk. Prints one &apos;[HH:MM:SS] text&apos; line per segment and, when standard error
is a terminal, the elapsed time and input level. Ctrl+C (or SIGTERM) stops recording, saves the note
and recognizes the remaining chunks before exiting; press it again to exit at once (finished chunks
are already saved and can be recovered later). Needs the Whisper model; only one recording, the
app&apos;s or this one, runs per data folder.
</translation>
    </message>
    <message>
        <source>이 위치부터 재생합니다 (기본값 처음부터)</source>
        <translation>Start playing here (default: the beginning)</translation>
    </message>
    <message>
        <source>재생 속도 0.75–2 (기본값 1; 음높이는 그대로)</source>
        <translation>Playback speed 0.75–2 (default 1; pitch is kept)</translation>
    </message>
    <message>
        <source>저장된 노트의 오디오를 기본 출력 장치로 재생합니다</source>
        <translation>Play a note&apos;s stored audio on the default output</translation>
    </message>
    <message>
        <source>표준 오류가 터미널이면 재생 위치를 보여 줍니다. Ctrl+C로 멈춥니다. 없거나 짧은 오디오 조각은
그 길이만큼 무음으로 재생하고 한 번 알립니다. 사운드 서버와 연결이 끊기면 멈추고 실패로 끝납니다.
</source>
        <translation>Shows the position when standard error is a terminal. Ctrl+C stops it. Missing or short audio chunks
play as silence and are reported once. Losing the sound server stops playback with a failure.
</translation>
    </message>
    <message>
        <source>Whisper 모델(ggml-base.bin)을 내려받아 검증한 뒤 설치합니다</source>
        <translation>Download, verify and install the Whisper model (ggml-base.bin)</translation>
    </message>
    <message>
        <source>크기와 SHA-256이 맞는 파일만 설치된 모델을 바꿉니다 (SAYLOOM_MODEL_URL로 주소를 바꿀 수 있습니다).
</source>
        <translation>Only a file with the right size and SHA-256 replaces the installed model (SAYLOOM_MODEL_URL sets the address).
</translation>
    </message>
    <message>
        <source>설치된 Whisper 모델의 크기와 SHA-256을 확인합니다</source>
        <translation>Check the size and SHA-256 of the installed Whisper model</translation>
    </message>
    <message>
        <source>오버레이 프리셋 전체를 프리셋 파일로 내보냅니다</source>
        <translation>Export all overlay presets to a preset file</translation>
    </message>
    <message>
        <source>프리셋 파일의 프리셋을 꺼진 사본으로 가져옵니다</source>
        <translation>Import a preset file&apos;s presets as hidden copies</translation>
    </message>
    <message>
        <source>앱의 &apos;가져오기&apos;와 같습니다 (1 MiB, 모두 합쳐 64개까지). 앱이 실행 중이면 앱이 다음에 설정을
저장할 때 덮어쓰므로, 앱을 끈 뒤에 가져오세요.
</source>
        <translation>Same as the app&apos;s import (up to 1 MiB and 64 presets in all). A running app overwrites the presets
the next time it saves its settings, so quit the app before importing.
</translation>
    </message>
    <message>
        <source>녹음 중</source>
        <translation>recording</translation>
    </message>
    <message>
        <source>완료</source>
        <translation>complete</translation>
    </message>
    <message>
        <source>미완료</source>
        <translation>incomplete</translation>
    </message>
    <message>
        <source>만든 시각</source>
        <translation>Created</translation>
    </message>
    <message>
        <source>언어</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>소스</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>길이</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>상태</source>
        <translation>State</translation>
    </message>
    <message>
        <source>오디오</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>%1개 조각, %2</source>
        <translation>%1 chunks, %2</translation>
    </message>
    <message>
        <source>구간</source>
        <translation>Segments</translation>
    </message>
    <message>
        <source>%1개</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>속도는 0.75에서 2 사이의 수입니다: %1</source>
        <translation>Speed must be a number from 0.75 to 2: %1</translation>
    </message>
    <message>
        <source>시작 위치는 시:분:초 형식입니다: %1</source>
        <translation>Start position must be HH:MM:SS: %1</translation>
    </message>
    <message>
        <source>시작 위치가 노트 길이(%1)를 넘습니다.</source>
        <translation>Start position is past the end of the note (%1).</translation>
    </message>
    <message>
        <source>재생을 마쳤습니다.</source>
        <translation>Finished playing.</translation>
    </message>
    <message>
        <source>인식된 말이 없습니다.</source>
        <translation>No speech was recognized.</translation>
    </message>
    <message>
        <source>대본 복구</source>
        <translation>Recovering transcript</translation>
    </message>
    <message>
        <source>받아쓰기</source>
        <translation>Transcribing</translation>
    </message>
    <message>
        <source>--display는 --system과 함께 씁니다.</source>
        <translation>--display needs --system.</translation>
    </message>
    <message>
        <source>화면 번호는 1 이상의 정수입니다: %1</source>
        <translation>Display number must be a whole number from 1: %1</translation>
    </message>
    <message>
        <source>인식 대기 %1개</source>
        <translation>%1 waiting</translation>
    </message>
    <message>
        <source>노트 ID: %1</source>
        <translation>Note ID: %1</translation>
    </message>
    <message>
        <source>Whisper 모델을 확인했습니다.</source>
        <translation>The Whisper model is intact.</translation>
    </message>
    <message>
        <source>모델 다운로드</source>
        <translation>Downloading model</translation>
    </message>
    <message>
        <source>모델 검증</source>
        <translation>Verifying model</translation>
    </message>
    <message>
        <source>중단했습니다.</source>
        <translation>Stopped.</translation>
    </message>
</context>
<context>
    <name>sayloom::messages</name>
    <message>
        <source>녹음을 시작하면 자막이 여기에 표시됩니다.</source>
        <translation>Captions appear here once you start recording.</translation>
    </message>
    <message>
        <source>이 노트는 지금 다른 프로그램(sayloom-cli)이 녹음하거나 복구하고 있습니다. 끝난 뒤 다시 시도해 주세요.</source>
        <translation>Another program (sayloom-cli) is recording or recovering this note. Try again when it has finished.</translation>
    </message>
    <message>
        <source>오버레이 단축키를 등록하지 못했습니다. 설정에서 다른 키를 선택하거나 메뉴 막대를 사용해 주세요.</source>
        <translation>Couldn&apos;t register the overlay shortcut. Choose another key in Settings, or use the tray menu.</translation>
    </message>
    <message>
        <source>녹음을 시작할 준비가 되었습니다</source>
        <translation>Ready to record</translation>
    </message>
    <message>
        <source>계정은 기기에 보관되어 있습니다. 온라인에서 워크스페이스를 다시 불러와 주세요.</source>
        <translation>Your account is kept on this computer. Reload your workspaces when you&apos;re online.</translation>
    </message>
    <message>
        <source>클라우드 노트에 저장했습니다</source>
        <translation>Saved to the cloud note</translation>
    </message>
    <message>
        <source>클라우드 번역을 중지했습니다. 로컬 녹음은 계속됩니다. %1</source>
        <translation>Cloud translation stopped. Recording continues on this computer. %1</translation>
    </message>
    <message>
        <source>원본 오디오를 WAV로 내보냈습니다</source>
        <translation>Exported the original audio as WAV</translation>
    </message>
    <message>
        <source>사운드 서버와 연결이 끊겨 재생을 멈췄습니다.</source>
        <translation>Playback stopped: lost the connection to the sound server.</translation>
    </message>
    <message>
        <source>재생하던 노트가 삭제되어 재생을 멈췄습니다.</source>
        <translation>Playback stopped: the note was deleted.</translation>
    </message>
    <message>
        <source>소리를 재생할 수 없습니다: %1</source>
        <translation>Can&apos;t play sound: %1</translation>
    </message>
    <message>
        <source>오디오 조각이 없거나 짧은 부분은 무음으로 재생합니다: 조각 %1</source>
        <translation>Missing or short audio plays as silence: chunk %1</translation>
    </message>
    <message>
        <source>이 노트에는 재생할 오디오가 없습니다.</source>
        <translation>This note has no audio to play.</translation>
    </message>
    <message>
        <source>인식이 밀리고 있습니다. 원본 저장은 계속되며 중지 후 대본 복구로 처리할 수 있습니다.</source>
        <translation>Recognition is falling behind. The audio is still being saved; recover the transcript after you stop.</translation>
    </message>
    <message>
        <source>저장된 오디오에서 대본을 복구합니다</source>
        <translation>Recovering the transcript from the saved audio</translation>
    </message>
    <message>
        <source>기기에 저장했습니다. 회의록을 확인하거나 클라우드에 연결할 수 있습니다.</source>
        <translation>Saved on this computer. You can review the transcript or link it to the cloud.</translation>
    </message>
    <message>
        <source>오디오 파일을 읽지 못했습니다: %1</source>
        <translation>Couldn&apos;t read the audio file: %1</translation>
    </message>
    <message>
        <source>음성 인식 엔진이 두 번 멈춰, 이번 실행에서는 구간마다 whisper-cli로 인식합니다.</source>
        <translation>The speech engine stopped twice; for the rest of this run each chunk is recognized with whisper-cli.</translation>
    </message>
    <message>
        <source>마이크 접근이 거부되었습니다. 시스템 설정 → 개인정보 보호 및 보안 → 마이크에서 허용해 주세요.</source>
        <translation>Microphone access was denied. Allow it in your system&apos;s privacy settings for the microphone.</translation>
    </message>
    <message>
        <source>마이크 형식을 읽지 못했습니다. 입력 장치를 다시 선택해 주세요.</source>
        <translation>Couldn&apos;t read the microphone&apos;s format. Select the input device again.</translation>
    </message>
    <message>
        <source>오디오 변환기를 준비하지 못했습니다.</source>
        <translation>Couldn&apos;t set up the audio converter.</translation>
    </message>
    <message>
        <source>시스템 오디오를 시작하지 못했습니다. 화면 및 시스템 오디오 녹음 권한을 확인해 주세요.</source>
        <translation>Couldn&apos;t start system audio. Check that screen and system audio recording is allowed.</translation>
    </message>
    <message>
        <source>입력 장치 구성이 변경되었습니다. 녹음을 저장한 뒤 장치를 확인하고 다시 시작해 주세요.</source>
        <translation>The input device changed. The recording was saved; check the device and start again.</translation>
    </message>
    <message>
        <source>시스템 녹음이 중단되었습니다. 저장된 오디오는 보존됩니다.</source>
        <translation>System recording stopped. The saved audio is kept.</translation>
    </message>
    <message>
        <source>시스템 오디오 형식이 변경되어 녹음을 중단합니다.</source>
        <translation>The system audio format changed, so recording stopped.</translation>
    </message>
    <message>
        <source>오디오 처리 속도가 입력을 따라가지 못했습니다. 누락을 감지해 녹음을 중단합니다. 저장된 부분을 확인해 주세요.</source>
        <translation>Audio processing couldn&apos;t keep up with the input and audio was lost, so recording stopped. Check the saved part.</translation>
    </message>
    <message>
        <source>오디오 변환에 실패했습니다. 원본 저장을 확인해 주세요.</source>
        <translation>Audio conversion failed. Check the saved original.</translation>
    </message>
    <message>
        <source>녹음 파일을 저장하지 못했습니다. 디스크 공간과 폴더 권한을 확인해 주세요.</source>
        <translation>Couldn&apos;t save the recording. Check the free disk space and folder permissions.</translation>
    </message>
    <message>
        <source>마지막 녹음 파일 저장에 실패했습니다.</source>
        <translation>Couldn&apos;t save the last part of the recording.</translation>
    </message>
    <message>
        <source>기기에서 녹음·인식 중</source>
        <translation>Recording and transcribing on this computer</translation>
    </message>
    <message>
        <source>원본 오디오 녹음 중 · 모델을 준비한 뒤 대본 복구 가능</source>
        <translation>Recording audio only · recover the transcript once the model is ready</translation>
    </message>
    <message>
        <source>녹음 저장 완료 · 남은 대본 처리 중</source>
        <translation>Recording saved · finishing the transcript</translation>
    </message>
    <message>
        <source>녹음을 기기에 저장했습니다</source>
        <translation>Recording saved on this computer</translation>
    </message>
    <message>
        <source>실시간 번역에는 모델·계정·워크스페이스가 필요합니다.</source>
        <translation>Live translation needs the model, an account and a workspace.</translation>
    </message>
    <message>
        <source>시스템 오디오를 녹음할 화면을 먼저 선택해 주세요.</source>
        <translation>Choose the display to record system audio from first.</translation>
    </message>
    <message>
        <source>컴퓨터가 잠자기에 들어가 녹음을 저장합니다. 깨어난 뒤 새 녹음을 시작해 주세요.</source>
        <translation>The computer is going to sleep, so the recording was saved. Start a new recording when it wakes.</translation>
    </message>
    <message>
        <source>시스템 오디오 권한이 필요합니다. 시스템 설정에서 화면 및 시스템 오디오 녹음을 허용하고 다시 시도해 주세요.</source>
        <translation>System audio needs permission. Allow screen and system audio recording in your system settings, then try again.</translation>
    </message>
    <message>
        <source>모델 다운로드 서버에 연결하지 못했습니다.</source>
        <translation>Couldn&apos;t connect to the model download server.</translation>
    </message>
    <message>
        <source>모델 SHA-256 검증에 실패했습니다. 기존 모델은 보존됩니다.</source>
        <translation>The model failed its SHA-256 check. The existing model is kept.</translation>
    </message>
    <message>
        <source>Whisper 모델을 준비했습니다. 이제 오프라인 인식이 가능합니다.</source>
        <translation>The Whisper model is ready. You can now transcribe offline.</translation>
    </message>
    <message>
        <source>먼저 Whisper 모델을 다운로드해 주세요.</source>
        <translation>Download the Whisper model first.</translation>
    </message>
    <message>
        <source>노트를 찾지 못했습니다: %1</source>
        <translation>Note not found: %1</translation>
    </message>
    <message>
        <source>녹음을 시작하지 못했습니다.</source>
        <translation>Couldn&apos;t start recording.</translation>
    </message>
    <message>
        <source>저장된 청구 구간과 응답이 다릅니다.</source>
        <translation>The server&apos;s answer doesn&apos;t match the stored billing slice.</translation>
    </message>
    <message>
        <source>로그인 연결 시간이 만료되었습니다. 다시 시도해 주세요.</source>
        <translation>The sign-in link expired. Please try again.</translation>
    </message>
    <message>
        <source>로그인 토큰 교환에 실패했습니다.</source>
        <translation>Couldn&apos;t exchange the sign-in token.</translation>
    </message>
    <message>
        <source>계정 정보를 읽지 못했습니다.</source>
        <translation>Couldn&apos;t read the account details.</translation>
    </message>
    <message>
        <source>로그인 갱신에 실패했습니다.</source>
        <translation>Couldn&apos;t refresh the sign-in.</translation>
    </message>
    <message>
        <source>이 노트를 연결한 계정으로 로그인해 주세요.</source>
        <translation>Sign in with the account this note is linked to.</translation>
    </message>
    <message>
        <source>클라우드 작업이 거절되었습니다.</source>
        <translation>The cloud refused the request.</translation>
    </message>
    <message>
        <source>서버가 응답하지 않습니다. 잠시 후 다시 시도해 주세요.</source>
        <translation>The server isn&apos;t responding. Try again in a moment.</translation>
    </message>
    <message>
        <source>키링 계정을 읽지 못했습니다.</source>
        <translation>Couldn&apos;t read the account from the keyring.</translation>
    </message>
    <message>
        <source>키링 계정을 읽지 못했습니다 (%1).</source>
        <translation>Couldn&apos;t read the account from the keyring (%1).</translation>
    </message>
    <message>
        <source>키링 계정을 저장하지 못했습니다.</source>
        <translation>Couldn&apos;t save the account to the keyring.</translation>
    </message>
    <message>
        <source>키링 계정을 저장하지 못했습니다 (%1).</source>
        <translation>Couldn&apos;t save the account to the keyring (%1).</translation>
    </message>
    <message>
        <source>키링 로그아웃에 실패했습니다.</source>
        <translation>Couldn&apos;t remove the account from the keyring.</translation>
    </message>
    <message>
        <source>키링 로그아웃에 실패했습니다 (%1).</source>
        <translation>Couldn&apos;t remove the account from the keyring (%1).</translation>
    </message>
    <message>
        <source>이전 클라우드 작업이 진행 중입니다.</source>
        <translation>A previous cloud task is still running.</translation>
    </message>
    <message>
        <source>계정을 연결해 주세요.</source>
        <translation>Link your account first.</translation>
    </message>
    <message>
        <source>이미 연결한 노트의 워크스페이스는 변경할 수 없습니다.</source>
        <translation>A linked note&apos;s workspace can&apos;t be changed.</translation>
    </message>
    <message>
        <source>활성 워크스페이스 멤버십이 필요합니다.</source>
        <translation>You need an active workspace membership.</translation>
    </message>
    <message>
        <source>클라우드에 연결된 노트의 번역 언어 구성은 변경할 수 없습니다.</source>
        <translation>A cloud note&apos;s translation languages can&apos;t be changed.</translation>
    </message>
    <message>
        <source>크레딧이 소진되었습니다. 저장된 로컬 노트는 계속 사용할 수 있습니다.</source>
        <translation>You&apos;re out of credits. Your local notes remain available.</translation>
    </message>
    <message>
        <source>청구 확인 응답을 읽지 못했습니다. 같은 구간으로 재시도합니다.</source>
        <translation>Couldn&apos;t read the billing confirmation. Retrying the same slice.</translation>
    </message>
    <message>
        <source>크레딧이 소진되어 클라우드 작업을 중단했습니다.</source>
        <translation>Cloud work stopped: you&apos;re out of credits.</translation>
    </message>
    <message>
        <source>번역 언어를 확인해 주세요.</source>
        <translation>Check the translation language.</translation>
    </message>
    <message>
        <source>번역에 사용할 시간권이 없습니다.</source>
        <translation>You have no time credits left for translation.</translation>
    </message>
    <message>
        <source>웹에서 편집된 문장은 덮어쓰지 않습니다. 웹 회의록에서 확인해 주세요.</source>
        <translation>Sentences edited on the web aren&apos;t overwritten. Check them in the web notes.</translation>
    </message>
    <message>
        <source>번역 응답을 읽지 못했습니다.</source>
        <translation>Couldn&apos;t read the translation.</translation>
    </message>
    <message>
        <source>원격 노트 버전을 확인하지 못했습니다.</source>
        <translation>Couldn&apos;t check the cloud note&apos;s version.</translation>
    </message>
    <message>
        <source>대본</source>
        <translation>Transcript</translation>
    </message>
    <message>
        <source>오디오 내보내기</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>SRT 자막</source>
        <translation>SRT subtitles</translation>
    </message>
    <message>
        <source>WebVTT 자막</source>
        <translation>WebVTT subtitles</translation>
    </message>
    <message>
        <source>기존 앱 설정 snapshot을 만들지 못했습니다. 원본은 보존되어 있으며 다음 실행에서 다시 시도합니다.</source>
        <translation>Couldn&apos;t take over the earlier app&apos;s settings. The originals are kept; it will try again next time.</translation>
    </message>
    <message>
        <source>잘못된 로컬 노트 ID입니다.</source>
        <translation>Invalid local note ID.</translation>
    </message>
    <message>
        <source>복구할 오디오 파일이 없습니다.</source>
        <translation>There&apos;s no audio to recover.</translation>
    </message>
    <message>
        <source>WAV로 내보낼 수 있는 오디오 크기를 벗어났습니다.</source>
        <translation>The audio is too long to export as WAV.</translation>
    </message>
    <message>
        <source>일부 로컬 노트를 읽지 못했습니다. 원본 폴더는 보존됩니다: %1</source>
        <translation>Couldn&apos;t read some local notes. Their folders are kept: %1</translation>
    </message>
    <message>
        <source>더 최신 앱의 프리셋 버전 %1입니다. 원본을 보호하기 위해 설정 저장을 잠갔습니다.</source>
        <translation>The presets are from a newer version of the app (version %1). Saving is locked to protect them.</translation>
    </message>
    <message>
        <source>클라우드 요청에 실패했습니다 (HTTP %1).</source>
        <translation>The cloud request failed (HTTP %1).</translation>
    </message>
    <message>
        <source>새 음성 노트</source>
        <translation>New voice note</translation>
    </message>
    <message>
        <source>새 프리셋</source>
        <translation>New preset</translation>
    </message>
    <message>
        <source>%1 복사</source>
        <translation>%1 copy</translation>
    </message>
    <message>
        <source>프리셋 파일은 1 MiB 이하여야 합니다.</source>
        <translation>A preset file must be 1 MiB or smaller.</translation>
    </message>
    <message>
        <source>프리셋은 1–64개까지 보관할 수 있습니다.</source>
        <translation>You can keep 1 to 64 presets.</translation>
    </message>
    <message>
        <source>프리셋은 최대 64개입니다.</source>
        <translation>You can have at most 64 presets.</translation>
    </message>
    <message>
        <source>프리셋을 가져왔습니다. 미리보기를 확인한 뒤 표시를 켜세요.</source>
        <translation>Presets imported. Check the preview, then turn them on.</translation>
    </message>
    <message>
        <source>읽지 못한 프리셋 파일을 백업하고 기본값을 복구했습니다.</source>
        <translation>The preset file couldn&apos;t be read; it was backed up and the defaults restored.</translation>
    </message>
    <message>
        <source>설정 백업에 실패해 저장을 잠갔습니다.</source>
        <translation>Couldn&apos;t back up the settings, so saving is locked.</translation>
    </message>
    <message>
        <source>원본 보호를 위해 프리셋 저장이 잠겨 있습니다.</source>
        <translation>Saving presets is locked to protect the original file.</translation>
    </message>
    <message>
        <source>이 노트는 지금 앱에서 녹음 중입니다. 녹음을 중지한 뒤 다시 시도해 주세요.</source>
        <translation>The app is recording this note. Stop the recording and try again.</translation>
    </message>
    <message>
        <source>이 데이터 폴더에는 이미 진행 중인 녹음이 있습니다. 그 녹음을 중지한 뒤 다시 시도해 주세요.</source>
        <translation>A recording is already running in this data folder. Stop it and try again.</translation>
    </message>
    <message>
        <source>Whisper 모델 검증에 실패했습니다. 모델을 다시 다운로드해 주세요.</source>
        <translation>The Whisper model failed verification. Download it again.</translation>
    </message>
    <message>
        <source>Whisper 인식에 실패했습니다. CPU 모드로 다시 시도할 수 있으며 원본 오디오는 보존됩니다.</source>
        <translation>Whisper recognition failed. You can try again on the CPU; the original audio is kept.</translation>
    </message>
    <message>
        <source>Whisper 인식 결과를 읽지 못했습니다.</source>
        <translation>Couldn&apos;t read Whisper&apos;s result.</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::AppActions</name>
    <message>
        <source>모든 오버레이 숨기기</source>
        <translation>Hide all overlays</translation>
    </message>
    <message>
        <source>오버레이 편집</source>
        <translation>Edit overlays</translation>
    </message>
    <message>
        <source>모든 오버레이 화면 안으로 이동</source>
        <translation>Move all overlays on screen</translation>
    </message>
    <message>
        <source>저장 폴더 열기</source>
        <translation>Open data folder</translation>
    </message>
    <message>
        <source>설정…</source>
        <translation>Settings…</translation>
    </message>
    <message>
        <source>종료</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>녹음 중지</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>녹음 시작</source>
        <translation>Start recording</translation>
    </message>
    <message>
        <source>모든 오버레이 표시</source>
        <translation>Show all overlays</translation>
    </message>
    <message>
        <source>오버레이 표시</source>
        <translation>Show overlays</translation>
    </message>
    <message>
        <source>오버레이 숨기기</source>
        <translation>Hide overlays</translation>
    </message>
    <message>
        <source>오버레이 편집 종료</source>
        <translation>Stop editing overlays</translation>
    </message>
    <message>
        <source>로그인 취소</source>
        <translation>Cancel sign-in</translation>
    </message>
    <message>
        <source>계정 연결</source>
        <translation>Link account</translation>
    </message>
    <message>
        <source>설정</source>
        <translation>Settings</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::ApplicationShell</name>
    <message>
        <source>Sayloom이 이 데이터 폴더로 이미 실행 중입니다. 실행 중인 앱의 메뉴에서 &quot;Sayloom Studio 열기&quot;를 선택해 주세요.</source>
        <translation>Sayloom is already running with this data folder. Choose &quot;Open Sayloom Studio&quot; from the running app&apos;s menu.</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::CaptionView</name>
    <message>
        <source>Sayloom 자막</source>
        <translation>Sayloom captions</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::Choices</name>
    <message>
        <source>마이크</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>시스템 오디오</source>
        <translation>System audio</translation>
    </message>
    <message>
        <source>자동 감지</source>
        <translation>Detect automatically</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::CloudControls</name>
    <message>
        <source>클라우드</source>
        <translation>Cloud</translation>
    </message>
    <message>
        <source>워크스페이스</source>
        <translation>Workspace</translation>
    </message>
    <message>
        <source>번역 언어</source>
        <translation>Translate to</translation>
    </message>
    <message>
        <source>클라우드 저장</source>
        <translation>Save to cloud</translation>
    </message>
    <message>
        <source>번역하고 저장</source>
        <translation>Translate and save</translation>
    </message>
    <message>
        <source>번역·AI 회의록을 기존 계정에서 이어가세요.</source>
        <translation>Continue with translation and AI meeting notes in your existing account.</translation>
    </message>
    <message>
        <source>클라우드 저장·번역에는 기존 시간권이 적용됩니다. AI 회의록·공유는 웹에서 이어집니다.</source>
        <translation>Cloud saving and translation use your existing time credits. AI meeting notes and sharing continue on the web.</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::DetailColumn</name>
    <message>
        <source>대본 처리 중</source>
        <translation>Processing transcript</translation>
    </message>
    <message>
        <source>프리셋 설정</source>
        <translation>Preset settings</translation>
    </message>
    <message>
        <source>말에 집중하세요.</source>
        <translation>Focus on what&apos;s being said.</translation>
    </message>
    <message>
        <source>남겨둔 이야기를 이어가세요.</source>
        <translation>Pick up where you left off.</translation>
    </message>
    <message>
        <source>목소리는 기록하고, 자막은 원하는 곳에.</source>
        <translation>Your voice recorded, your captions anywhere.</translation>
    </message>
    <message>
        <source>원본 오디오와 대본은 이 컴퓨터에 보관됩니다.</source>
        <translation>The original audio and transcripts stay on this computer.</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::GradientEditor</name>
    <message>
        <source>색상 추가</source>
        <translation>Add color</translation>
    </message>
    <message>
        <source>색상 %1</source>
        <translation>Color %1</translation>
    </message>
    <message>
        <source>색상 %1 위치</source>
        <translation>Color %1 position</translation>
    </message>
    <message>
        <source>색상 %1 삭제</source>
        <translation>Remove color %1</translation>
    </message>
    <message>
        <source>투명도 체크무늬 위 그라데이션</source>
        <translation>Gradient over a transparency checkerboard</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::GraphicsDeviceBox</name>
    <message>
        <source>그래픽 처리 장치</source>
        <translation>Graphics device</translation>
    </message>
    <message>
        <source>자동</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>기본값은 %1입니다. GPU 인식 실패 시 CPU로 한 번 재시도합니다.</source>
        <translation>By default recognition runs on %1. If it fails there, it is retried once on the CPU.</translation>
    </message>
    <message>
        <source>인식은 CPU에서 실행됩니다. 사용할 수 있는 그래픽 처리 장치(Vulkan)가 없습니다.</source>
        <translation>Recognition runs on the CPU. No usable graphics device (Vulkan) was found.</translation>
    </message>
    <message>
        <source>인식은 CPU에서 실행됩니다. 이 빌드에는 GPU 가속이 없습니다.</source>
        <translation>Recognition runs on the CPU. This build has no GPU acceleration.</translation>
    </message>
    <message>
        <source>whisper-cli가 그래픽 처리 장치를 고릅니다. GPU 인식 실패 시 CPU로 한 번 재시도합니다.</source>
        <translation>whisper-cli picks the graphics device. If recognition fails there, it is retried once on the CPU.</translation>
    </message>
    <message>
        <source>그래픽 처리 장치를 찾는 중입니다…</source>
        <translation>Looking for graphics devices…</translation>
    </message>
    <message>
        <source>%1 (소프트웨어, 느림)</source>
        <translation>%1 (software, slow)</translation>
    </message>
    <message>
        <source>사용 중: %1</source>
        <translation>In use: %1</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>CPU</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::HexColorEditor</name>
    <message>
        <source> HEX, 알파-빨강-초록-파랑 순서</source>
        <translation> hex, in alpha-red-green-blue order</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::NoteList</name>
    <message>
        <source>내 노트</source>
        <translation>My notes</translation>
    </message>
    <message>
        <source>복구 가능</source>
        <translation>Recoverable</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::OverlayPanel</name>
    <message>
        <source>Sayloom 자막 오버레이</source>
        <translation>Sayloom caption overlay</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::PlayerBar</name>
    <message>
        <source>재생기</source>
        <translation>Player</translation>
    </message>
    <message>
        <source>재생</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>일시 정지</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>재생 위치</source>
        <translation>Playback position</translation>
    </message>
    <message>
        <source>재생 시간</source>
        <translation>Playback time</translation>
    </message>
    <message>
        <source>재생 속도</source>
        <translation>Playback speed</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::PresetInspector</name>
    <message>
        <source>프리셋 이름</source>
        <translation>Preset name</translation>
    </message>
    <message>
        <source>화면에 표시</source>
        <translation>Show on screen</translation>
    </message>
    <message>
        <source>변경 내용은 자동으로 저장됩니다. %1로 되돌릴 수 있습니다.</source>
        <translation>Changes are saved automatically. Press %1 to undo.</translation>
    </message>
    <message>
        <source>프리셋 메뉴</source>
        <translation>Preset menu</translation>
    </message>
    <message>
        <source>복제</source>
        <translation>Duplicate</translation>
    </message>
    <message>
        <source>삭제</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>배경</source>
        <translation>Background</translation>
    </message>
    <message>
        <source>배경 모드</source>
        <translation>Background style</translation>
    </message>
    <message>
        <source>단색</source>
        <translation>Solid</translation>
    </message>
    <message>
        <source>선형</source>
        <translation>Linear</translation>
    </message>
    <message>
        <source>방사형</source>
        <translation>Radial</translation>
    </message>
    <message>
        <source>배경 불투명도</source>
        <translation>Background opacity</translation>
    </message>
    <message>
        <source>각도</source>
        <translation>Angle</translation>
    </message>
    <message>
        <source>그라데이션 각도 숫자 입력</source>
        <translation>Gradient angle in degrees</translation>
    </message>
    <message>
        <source>표면 빛</source>
        <translation>Surface shine</translation>
    </message>
    <message>
        <source>자막</source>
        <translation>Captions</translation>
    </message>
    <message>
        <source>글자 크기</source>
        <translation>Text size</translation>
    </message>
    <message>
        <source>정렬</source>
        <translation>Alignment</translation>
    </message>
    <message>
        <source>왼쪽 정렬</source>
        <translation>Align left</translation>
    </message>
    <message>
        <source>가운데 정렬</source>
        <translation>Center</translation>
    </message>
    <message>
        <source>오른쪽 정렬</source>
        <translation>Align right</translation>
    </message>
    <message>
        <source>원문 표시</source>
        <translation>Show original</translation>
    </message>
    <message>
        <source>번역 표시</source>
        <translation>Show translation</translation>
    </message>
    <message>
        <source>헤더 표시</source>
        <translation>Show header</translation>
    </message>
    <message>
        <source>원문</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>번역</source>
        <translation>Translation</translation>
    </message>
    <message>
        <source>글꼴 이름</source>
        <translation>Font name</translation>
    </message>
    <message>
        <source>설치되지 않은 글꼴은 시스템 글꼴로 표시합니다. 원래 글꼴 이름은 유지됩니다.</source>
        <translation>A font that isn&apos;t installed is shown in the system font. The font name is kept.</translation>
    </message>
    <message>
        <source>모서리</source>
        <translation>Corner radius</translation>
    </message>
    <message>
        <source>안쪽 여백</source>
        <translation>Padding</translation>
    </message>
    <message>
        <source>테두리</source>
        <translation>Border</translation>
    </message>
    <message>
        <source>번역 언어 필터 (en, ko)</source>
        <translation>Translation languages (en, ko)</translation>
    </message>
    <message>
        <source>프리셋 설정</source>
        <translation>Preset settings</translation>
    </message>
    <message>
        <source>고급 설정</source>
        <translation>Advanced</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::PresetList</name>
    <message>
        <source>오버레이 프리셋</source>
        <translation>Overlay presets</translation>
    </message>
    <message>
        <source>기본 프리셋</source>
        <translation>Built-in presets</translation>
    </message>
    <message>
        <source>사용자 프리셋</source>
        <translation>My presets</translation>
    </message>
    <message>
        <source>표시 중</source>
        <translation>Shown</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::PreviewBackdrop</name>
    <message>
        <source>어두운 화면</source>
        <translation>Dark screen</translation>
    </message>
    <message>
        <source>밝은 화면</source>
        <translation>Light screen</translation>
    </message>
    <message>
        <source>복잡한 화면</source>
        <translation>Busy screen</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::PreviewCanvas</name>
    <message>
        <source>오버레이 미리보기</source>
        <translation>Overlay preview</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::PreviewStage</name>
    <message>
        <source>오버레이 미리보기</source>
        <translation>Overlay preview</translation>
    </message>
    <message>
        <source>미리보기 배경</source>
        <translation>Preview over</translation>
    </message>
    <message>
        <source>키를 누른 채 실제 자막 창을 이동하거나 크기를 조절하세요.</source>
        <translation>Hold the keys to move or resize the real caption windows.</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::RecordingControls</name>
    <message>
        <source>녹음</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>제목</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>입력</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>인식 언어</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>녹음할 화면 선택</source>
        <translation>Display to record</translation>
    </message>
    <message>
        <source>디스플레이 %1</source>
        <translation>Display %1</translation>
    </message>
    <message>
        <source>실시간 번역</source>
        <translation>Live translation</translation>
    </message>
    <message>
        <source>번역 언어</source>
        <translation>Translate to</translation>
    </message>
    <message>
        <source>워크스페이스</source>
        <translation>Workspace</translation>
    </message>
    <message>
        <source>입력 음량</source>
        <translation>Input level</translation>
    </message>
    <message>
        <source>경과 시간</source>
        <translation>Elapsed time</translation>
    </message>
    <message>
        <source>오디오는 이 컴퓨터에 저장됩니다. 클라우드 작업은 직접 선택할 때만 실행됩니다.</source>
        <translation>Audio is saved on this computer. Nothing goes to the cloud unless you choose it.</translation>
    </message>
    <message>
        <source>번역을 켜면 대본을 선택한 워크스페이스에 저장하며 기존 시간권을 사용합니다.</source>
        <translation>With translation on, the transcript is saved to the chosen workspace and uses your time credits.</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::SettingsWindow</name>
    <message>
        <source>CPU로만 인식</source>
        <translation>Recognize on the CPU only</translation>
    </message>
    <message>
        <source>Whisper 모델 다시 다운로드</source>
        <translation>Download the Whisper model again</translation>
    </message>
    <message>
        <source>Whisper 모델 다운로드</source>
        <translation>Download the Whisper model</translation>
    </message>
    <message>
        <source>로컬 저장 폴더 열기</source>
        <translation>Open the data folder</translation>
    </message>
    <message>
        <source>단축키</source>
        <translation>Shortcut</translation>
    </message>
    <message>
        <source>전체 표시·숨기기</source>
        <translation>Show or hide all</translation>
    </message>
    <message>
        <source>화면 밖 오버레이 복구</source>
        <translation>Bring back off-screen overlays</translation>
    </message>
    <message>
        <source>자막 배경의 투명 효과 줄이기</source>
        <translation>Reduce caption background transparency</translation>
    </message>
    <message>
        <source>켜면 자막 배경을 그라데이션과 유리 효과 없이 불투명한 단색으로 그립니다.</source>
        <translation>When on, caption backgrounds are drawn in a solid opaque color, without gradients or glass effects.</translation>
    </message>
    <message>
        <source>로그인 취소</source>
        <translation>Cancel sign-in</translation>
    </message>
    <message>
        <source>브라우저에서 계정 연결</source>
        <translation>Link account in browser</translation>
    </message>
    <message>
        <source>워크스페이스 새로고침</source>
        <translation>Reload workspaces</translation>
    </message>
    <message>
        <source>로그아웃</source>
        <translation>Sign out</translation>
    </message>
    <message>
        <source>로컬 작업 공간</source>
        <translation>Local workspace</translation>
    </message>
    <message>
        <source>로그인 없이 녹음 가능</source>
        <translation>Record without signing in</translation>
    </message>
    <message>
        <source>설정</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>로컬 인식</source>
        <translation>Recognition</translation>
    </message>
    <message>
        <source>오버레이</source>
        <translation>Overlays</translation>
    </message>
    <message>
        <source>계정</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>실시간 자막 미리보기</source>
        <translation>Live caption preview</translation>
    </message>
    <message>
        <source>녹음 중인 말을 약 1초마다 미리 인식해 자막에 먼저 보여 줍니다. 인식이 끝나면 확정된 문장으로 바뀌며, 그만큼 CPU를 더 씁니다.</source>
        <translation>Shows a first guess of what&apos;s being said about every second, replaced by the final text when recognition finishes. Uses more CPU.</translation>
    </message>
    <message>
        <source>상주 인식 엔진을 쓸 수 없어 실시간 자막 미리보기를 켤 수 없습니다.</source>
        <translation>Live caption preview needs the resident speech engine, which isn&apos;t available.</translation>
    </message>
    <message>
        <source>Alt+Super를 누르면 위치·크기를 편집할 수 있습니다. 메뉴 막대에서도 편집 모드를 켤 수 있습니다.</source>
        <translation>Hold Alt+Super to move and resize overlays, or turn on edit mode from the tray menu.</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::Sidebar</name>
    <message>
        <source>계정</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>기존 Sayloom 계정</source>
        <translation>Sayloom account</translation>
    </message>
    <message>
        <source>로컬 작업 공간</source>
        <translation>Local workspace</translation>
    </message>
    <message>
        <source>로그인 없이 녹음 가능</source>
        <translation>Record without signing in</translation>
    </message>
    <message>
        <source>작업 공간</source>
        <translation>Workspace</translation>
    </message>
    <message>
        <source>스튜디오</source>
        <translation>Studio</translation>
    </message>
    <message>
        <source>내 노트</source>
        <translation>My notes</translation>
    </message>
    <message>
        <source>오버레이 프리셋</source>
        <translation>Overlay presets</translation>
    </message>
    <message>
        <source>새 프리셋</source>
        <translation>New preset</translation>
    </message>
    <message>
        <source>프리셋 파일</source>
        <translation>Preset file</translation>
    </message>
    <message>
        <source>JSON 가져오기</source>
        <translation>Import JSON</translation>
    </message>
    <message>
        <source>JSON 내보내기</source>
        <translation>Export JSON</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::SpeechModelCard</name>
    <message>
        <source>오프라인 대본을 위한 Whisper 모델</source>
        <translation>Whisper model for offline transcripts</translation>
    </message>
    <message>
        <source>처음 한 번 148 MB 다운로드 · 이후 기기에서 인식</source>
        <translation>A one-time 148 MB download · then recognition runs on this computer</translation>
    </message>
    <message>
        <source>모델 다운로드</source>
        <translation>Download model</translation>
    </message>
    <message>
        <source>모델 다운로드 진행률</source>
        <translation>Model download progress</translation>
    </message>
    <message>
        <source>취소</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::StudioWindow</name>
    <message>
        <source>상태</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>편집</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>실행 취소</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>다시 실행</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>오버레이</source>
        <translation>Overlays</translation>
    </message>
    <message>
        <source>도구</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>확인</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>확인이 필요합니다</source>
        <translation>Attention needed</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::TranscriptPane</name>
    <message>
        <source>대본</source>
        <translation>Transcript</translation>
    </message>
    <message>
        <source>웹 회의록</source>
        <translation>Web notes</translation>
    </message>
    <message>
        <source>저장 오디오에서 대본 복구</source>
        <translation>Recover transcript from audio</translation>
    </message>
    <message>
        <source>내보내기</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>목소리를 듣고 있습니다</source>
        <translation>Listening…</translation>
    </message>
    <message>
        <source>첫 문장을 기다리고 있어요</source>
        <translation>Waiting for the first sentence</translation>
    </message>
    <message>
        <source>녹음을 시작하면 인식한 문장이 차례로 쌓입니다.</source>
        <translation>Start recording and the recognized sentences appear here in order.</translation>
    </message>
    <message>
        <source>실시간 자막 미리보기</source>
        <translation>Live caption preview</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::TrayMenu</name>
    <message>
        <source>로컬 작업 공간</source>
        <translation>Local workspace</translation>
    </message>
    <message>
        <source>녹음 중 %1</source>
        <translation>Recording %1</translation>
    </message>
    <message>
        <source>Sayloom Studio 열기</source>
        <translation>Open Sayloom Studio</translation>
    </message>
    <message>
        <source>기기에서 안전하게 기록하세요</source>
        <translation>Record safely on your computer</translation>
    </message>
</context>
<context>
    <name>sayloom::ui::Workspaces</name>
    <message>
        <source>선택하세요</source>
        <translation>Choose…</translation>
    </message>
</context>
</TS>
