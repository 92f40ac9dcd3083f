<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ja_JP">
<context>
    <name>Alarm</name>
    <message>
        <source>アラームの音を鳴らせません。</source>
        <translation>The alarm&apos;s sound cannot be played.</translation>
    </message>
</context>
<context>
    <name>CheckedMath</name>
    <message>
        <source>整数オーバーフロー</source>
        <translation>Integer overflow</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>使い方: %1 [オプション]</source>
        <translation>Usage: %1 [options]</translation>
    </message>
    <message>
        <source>楕円の窓に丸い顔の時計を表示するデスクトップ時計です。</source>
        <translation>A desktop clock that shows the time on a round cartoon face in an oval window.</translation>
    </message>
    <message>
        <source>この説明を表示して終了します。</source>
        <translation>Show this help and exit.</translation>
    </message>
    <message>
        <source>版を表示して終了します。</source>
        <translation>Show the version and exit.</translation>
    </message>
    <message>
        <source>不明なオプション: %1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>オプション:</source>
        <translation>Options:</translation>
    </message>
    <message>
        <source>引数は受け付けません: %1</source>
        <translation>Unexpected argument: %1</translation>
    </message>
    <message>
        <source>設定ファイル: %1</source>
        <translation>Settings file: %1</translation>
    </message>
    <message>
        <source>Qt の標準オプション（-display、-platform など）も受け付けます。</source>
        <translation>Qt&apos;s standard options (-display, -platform, ...) are accepted too.</translation>
    </message>
</context>
<context>
    <name>DesktopSetup</name>
    <message>
        <source>Tockabelle: 日本語を表示できるフォントがありません。fonts-ipafont-gothic（または fonts-noto-cjk、fonts-vlgothic）をインストールして下さい。</source>
        <translation>Tockabelle: no font that can show Japanese was found. Please install fonts-ipafont-gothic (or fonts-noto-cjk or fonts-vlgothic).</translation>
    </message>
</context>
<context>
    <name>DisplayChoice</name>
    <message>
        <source>Tockabelle を Wayland で表示するには Qt の Wayland プラグイン（Debian では qt6-wayland パッケージ）が必要です。</source>
        <translation>Tockabelle needs Qt&apos;s Wayland plugin to show itself on Wayland (on Debian, the qt6-wayland package).</translation>
    </message>
    <message>
        <source>Tockabelle にはグラフィカルなデスクトップ（X11 または Wayland）が必要です。</source>
        <translation>Tockabelle needs a graphical desktop (X11 or Wayland).</translation>
    </message>
</context>
<context>
    <name>ErrorGuard</name>
    <message>
        <source>不明なエラーが発生しました</source>
        <translation>An unknown error occurred</translation>
    </message>
</context>
<context>
    <name>IntText</name>
    <message>
        <source>&apos;%1&apos; は整数ではありません</source>
        <translation>&apos;%1&apos; is not a valid integer</translation>
    </message>
</context>
<context>
    <name>Registry</name>
    <message>
        <source>%1 のデータを取得できません</source>
        <translation>Cannot read the data of %1</translation>
    </message>
    <message>
        <source>%1 のデータ型が無効です</source>
        <translation>The data of %1 has the wrong type</translation>
    </message>
    <message>
        <source>%1 のデータサイズが無効です</source>
        <translation>The data of %1 has the wrong size</translation>
    </message>
    <message>
        <source>%1 のデータを書き込めません</source>
        <translation>Cannot write the data of %1</translation>
    </message>
</context>
<context>
    <name>RegistryHive</name>
    <message>
        <source>&apos;%1&apos; を作成できません: %2</source>
        <translation>Cannot create &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; に書き込めません: %2</source>
        <translation>Cannot write to &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; をディスクに書き出せません: %2</source>
        <translation>Cannot flush &apos;%1&apos; to disk: %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; を置き換えられません: %2</source>
        <translation>Cannot replace &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>レジストリファイル &apos;%1&apos; の %2 行目が壊れています（%3）</source>
        <translation>Line %2 of the registry file &apos;%1&apos; is damaged (%3)</translation>
    </message>
    <message>
        <source>レジストリファイル &apos;%1&apos; を読み取れません（%2）</source>
        <translation>Cannot read the registry file &apos;%1&apos; (%2)</translation>
    </message>
    <message>
        <source>&apos;%1&apos; に残せません: %2</source>
        <translation>Cannot keep a copy as &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>1 MiB を超えるファイルはこのレジストリではありません</source>
        <translation>a file larger than 1 MiB is not a registry file</translation>
    </message>
    <message>
        <source>通常のファイルではありません</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>&apos;%1&apos; は通常のファイルではありません</source>
        <translation>&apos;%1&apos; is not a regular file</translation>
    </message>
    <message>
        <source>%1 行目が壊れています（%2）</source>
        <translation>Line %1 is damaged (%2)</translation>
    </message>
    <message>
        <source>ほかに壊れている行: %1</source>
        <translation>Other damaged lines: %1</translation>
    </message>
    <message>
        <source>&apos;%1&apos; のフォルダを作成できません: %2</source>
        <translation>Cannot create the folder for &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; を読み取れません: %2</source>
        <translation>Cannot read &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; → &apos;%2&apos; は通常のファイルではありません</source>
        <translation>&apos;%1&apos; → &apos;%2&apos; is not a regular file</translation>
    </message>
</context>
<context>
    <name>RegistryHiveFormat</name>
    <message>
        <source>データが途中で終わっています</source>
        <translation>the data stops in the middle</translation>
    </message>
    <message>
        <source>テキストではありません</source>
        <translation>not a text file</translation>
    </message>
    <message>
        <source>先頭行が &quot;%1&quot; ではありません</source>
        <translation>the first line is not &quot;%1&quot;</translation>
    </message>
    <message>
        <source>行の形式が不正です</source>
        <translation>the line is malformed</translation>
    </message>
    <message>
        <source>キーの行が &apos;]&apos; で閉じていません</source>
        <translation>the key line does not end with &apos;]&apos;</translation>
    </message>
    <message>
        <source>キーの名前が不正です</source>
        <translation>invalid key name</translation>
    </message>
    <message>
        <source>文字列のエスケープが不正です</source>
        <translation>invalid escape sequence in a string</translation>
    </message>
    <message>
        <source>文字列が閉じていません</source>
        <translation>unterminated string</translation>
    </message>
    <message>
        <source>キーの前に値があります</source>
        <translation>a value comes before any key</translation>
    </message>
    <message>
        <source>値の名前の後に &apos;=&apos; がありません</source>
        <translation>no &apos;=&apos; after the value name</translation>
    </message>
    <message>
        <source>文字列の後に余分な文字があります</source>
        <translation>extra characters after the string</translation>
    </message>
    <message>
        <source>dword のデータは16進数8桁です</source>
        <translation>dword data must be 8 hexadecimal digits</translation>
    </message>
    <message>
        <source>値の型が不正です</source>
        <translation>invalid value type</translation>
    </message>
    <message>
        <source>値のデータの形式が不正です</source>
        <translation>malformed value data</translation>
    </message>
    <message>
        <source>16進数のデータが不正です</source>
        <translation>invalid hexadecimal data</translation>
    </message>
    <message>
        <source>文字列のデータが UTF-16 ではありません</source>
        <translation>the string data is not UTF-16</translation>
    </message>
    <message>
        <source>UTF-16 のデータが途中で終わっています</source>
        <translation>the UTF-16 data stops in the middle of a character</translation>
    </message>
</context>
<context>
    <name>SingleInstance</name>
    <message>
        <source>%1 で終了中の Tockabelle が %2 秒たっても終わりません。もう一つは起動しません。</source>
        <translation>The Tockabelle closing on %1 has not ended after %2 seconds; no second clock is started.</translation>
    </message>
    <message>
        <source>%1 ではすでに Tockabelle が動いていますが、応答しません。もう一つは起動しません。</source>
        <translation>Tockabelle is already running on %1 but does not answer; no second clock is started.</translation>
    </message>
    <message>
        <source>%1 ではすでに Tockabelle（プロセス %2）が動いていますが、応答しません。もう一つは起動しません。</source>
        <translation>Tockabelle is already running on %1 (process %2) but does not answer; no second clock is started.</translation>
    </message>
    <message>
        <source>ほかの起動からの合図を受けるソケット %1 を開けません: %2</source>
        <translation>Cannot open the socket %1 through which later starts reach this clock: %2</translation>
    </message>
</context>
<context>
    <name>SpinEdit</name>
    <message>
        <source>増やす</source>
        <translation>Increase</translation>
    </message>
    <message>
        <source>減らす</source>
        <translation>Decrease</translation>
    </message>
</context>
<context>
    <name>TControlForm</name>
    <message>
        <source>Tockabellの設定</source>
        <translation>Tockabelle Settings</translation>
    </message>
    <message>
        <source>動作</source>
        <translation>Movement</translation>
    </message>
    <message>
        <source>サイズ変更後、移動モードに(&amp;M)</source>
        <translation>&amp;Move mode after resizing</translation>
    </message>
    <message>
        <source>ミリ秒毎に更新(&amp;R)</source>
        <translation>ms between &amp;redraws</translation>
    </message>
    <message>
        <source>滑らかに動かす(&amp;S)</source>
        <translation>&amp;Smooth hands</translation>
    </message>
    <message>
        <source>目玉を動かす(&amp;E)</source>
        <translation>Move the &amp;eyes</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>アラーム</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>アラームを鳴らす(&amp;A)</source>
        <translation>Sound the &amp;alarm</translation>
    </message>
    <message>
        <source>設定時刻（24時間制）：</source>
        <translation>Time (24-hour clock):</translation>
    </message>
    <message>
        <source>時</source>
        <translation>h</translation>
    </message>
    <message>
        <source>分</source>
        <translation>min</translation>
    </message>
    <message>
        <source>Waveファイル名：</source>
        <translation>WAV file:</translation>
    </message>
    <message>
        <source>参照(&amp;V)</source>
        <translation>Bro&amp;wse...</translation>
    </message>
    <message>
        <source>テスト再生</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>表示メッセージ：</source>
        <translation>Message:</translation>
    </message>
    <message>
        <source>外観</source>
        <translation>Appearance</translation>
    </message>
    <message>
        <source>秒針を表示(&amp;H)</source>
        <translation>Second &amp;hand</translation>
    </message>
    <message>
        <source>目盛りを付ける(&amp;T)</source>
        <translation>&amp;Ticks: 12, 3, 6, 9</translation>
    </message>
    <message>
        <source>色の設定(&amp;C)</source>
        <translation>Head &amp;color...</translation>
    </message>
    <message>
        <source>デフォルトに戻す(&amp;D)</source>
        <translation>Restore &amp;Defaults</translation>
    </message>
    <message>
        <source>Waveファイル(*.wav)</source>
        <translation>WAV files (*.wav)</translation>
    </message>
    <message>
        <source>全てのファイル (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>更新間隔 %1 は 0 から 2147483647 の範囲にありません</source>
        <translation>The update interval must be 0 ms or more, not %1 ms</translation>
    </message>
    <message>
        <source>秒針の表示／非表示を切り替えます。</source>
        <translation>Shows or hides the second hand.</translation>
    </message>
    <message>
        <source>12時から3時間毎の位置に目盛りを付けます。</source>
        <translation>Marks the hours 12, 3, 6 and 9 on the face.</translation>
    </message>
    <message>
        <source>頭の色を変えます。</source>
        <translation>Changes the color of the head.</translation>
    </message>
    <message>
        <source>マウスカーソルにあわせて目玉を動かします(未サポート)</source>
        <translation>Makes the eyes follow the mouse pointer (not supported)</translation>
    </message>
    <message>
        <source>長針と短針を毎秒毎／1分毎に動かします。</source>
        <translation>Moves the hour and minute hands every second, or only once a minute.</translation>
    </message>
    <message>
        <source>小さくすると更新間隔が短く、大きくすると長くなります。</source>
        <translation>Sets how often the clock redraws: a smaller number more often, a larger one less often.</translation>
    </message>
    <message>
        <source>サイズ変更の後、自動的に移動モードに復帰するようにします。</source>
        <translation>Returns to move mode by itself after a resize.</translation>
    </message>
    <message>
        <source>アラームを設定できます。</source>
        <translation>Sets a daily alarm.</translation>
    </message>
    <message>
        <source>アラームを鳴らす／鳴らさないを切り替えます。</source>
        <translation>Turns the alarm on or off.</translation>
    </message>
    <message>
        <source>アラーム時刻を24時間制で設定して下さい。</source>
        <translation>Sets the time of the alarm, on the 24-hour clock.</translation>
    </message>
    <message>
        <source>Waveファイルを鳴らしたいときは、ここに設定して下さい。</source>
        <translation>Sets the WAV file the alarm plays, if any.</translation>
    </message>
    <message>
        <source>ファイル一覧からWaveファイルを選択します。</source>
        <translation>Chooses the WAV file from a list of files.</translation>
    </message>
    <message>
        <source>設定したWaveファイルをテスト演奏します。</source>
        <translation>Plays the chosen WAV file as a test.</translation>
    </message>
    <message>
        <source>表示したいメッセージがあれば、設定して下さい。</source>
        <translation>Sets the message the alarm shows, if any.</translation>
    </message>
    <message>
        <source>設定を変更して、ウィンドウを閉じます（ここで変更が反映されます）。</source>
        <translation>Applies the changes and closes this window.</translation>
    </message>
    <message>
        <source>設定の変更をキャンセルして、このウィンドウを閉じます。</source>
        <translation>Discards the changes and closes this window.</translation>
    </message>
    <message>
        <source>初期設定の通りに戻します。</source>
        <translation>Restores the initial settings.</translation>
    </message>
    <message>
        <source>アラーム時刻（時）</source>
        <translation>Alarm hour</translation>
    </message>
    <message>
        <source>アラーム時刻（分）</source>
        <translation>Alarm minute</translation>
    </message>
</context>
<context>
    <name>TVobiForm</name>
    <message>
        <source>移動</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>サイズ変更</source>
        <translation>Resize</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Settings...</translation>
    </message>
    <message>
        <source>ﾀｲﾏｰを取得できません</source>
        <translation>The clock&apos;s timer cannot be started</translation>
    </message>
    <message>
        <source>範囲チェックエラー</source>
        <translation>The update interval must be 0 ms or more</translation>
    </message>
</context>
<context>
    <name>TVobiRegistry</name>
    <message>
        <source>Tockabelleの設定をシステムに登録します。</source>
        <translation>Tockabelle will now save its settings in ~/.config/Ruvo/Tockabelle.reg (in $XDG_CONFIG_HOME/Ruvo where that is set).</translation>
    </message>
    <message>
        <source>設定の登録に失敗しました.Tockabelleを強制終了します。</source>
        <translation>The settings could not be saved. Tockabelle will now quit.</translation>
    </message>
    <message>
        <source>レジストリキー &apos;%1&apos; を開けません</source>
        <translation>Cannot open the registry key &apos;%1&apos;</translation>
    </message>
    <message>
        <source>設定を保存できません（%1）</source>
        <translation>Cannot save the settings (%1)</translation>
    </message>
</context>
<context>
    <name>WaveDevice</name>
    <message>
        <source>指定したコマンドは正常に実行されました。</source>
        <translation>No error.</translation>
    </message>
    <message>
        <source>MCI ﾃﾞﾊﾞｲｽがありません</source>
        <translation>No WAV file is open</translation>
    </message>
    <message>
        <source>メモリが不足しています。ほかのアプリケーションを終了してから、もう一度実行して下さい。</source>
        <translation>There is not enough memory. Quit one or more applications, then try again.</translation>
    </message>
    <message>
        <source>サウンド出力のドライバを読み込めません。</source>
        <translation>The sound output driver cannot be loaded.</translation>
    </message>
    <message>
        <source>指定したファイルが見つかりません。パスとファイル名が正しいか確認して下さい。</source>
        <translation>Cannot find the specified file. Make sure the path and file name are correct.</translation>
    </message>
    <message>
        <source>指定したファイルは Wave ファイルではないか、再生できない形式です。</source>
        <translation>The specified file is not a WAV file, or its format cannot be played.</translation>
    </message>
    <message>
        <source>サウンド出力デバイスは、ほかのアプリケーションが使用中です。</source>
        <translation>The sound output device is in use by another application.</translation>
    </message>
    <message>
        <source>この Wave ファイルを再生できるサウンド出力デバイスがありません。</source>
        <translation>No sound output device can play this WAV file.</translation>
    </message>
    <message>
        <source>指定したファイルを読み込めません。</source>
        <translation>Cannot read the specified file.</translation>
    </message>
    <message>
        <source>不明なエラーです。</source>
        <translation>Unknown error.</translation>
    </message>
    <message>
        <source>(ｴﾗｰｺｰﾄﾞ:%1)</source>
        <translation>(Error code: %1)</translation>
    </message>
    <message>
        <source>サウンド出力デバイスで問題が発生し、再生を続けられません。デバイスが接続され、正しく動作しているか確認して下さい。</source>
        <translation>The sound output device ran into a problem and playback cannot go on. Check that the device is connected and working.</translation>
    </message>
    <message>
        <source>指定した Wave ファイルは大きすぎます。アラームの音に使えるのは 64 MB（CD の音質で約 6 分）までです。</source>
        <translation>The wave file is too large. An alarm's sound may be up to 64 MB (about 6 minutes at CD quality).</translation>
    </message>
</context>
<context>
    <name>WavePlayerControl</name>
    <message>
        <source>再生</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
</context>
</TS>
