<?php
// Fills a fresh MantisBT through its REST API, as its users would: a project,
// two developers besides the administrator, and tagged bugs whose pairs the
// scenario knows. Run as: php seed.php BASE_URL TOKEN
[$self, $base, $token] = $argv;

function api(string $method, string $path, ?array $body = null): ?array
{
    global $base, $token;
    $curl = curl_init(rtrim($base, '/') . '/api/rest/' . $path);
    curl_setopt_array($curl, [
        CURLOPT_CUSTOMREQUEST => $method,
        CURLOPT_RETURNTRANSFER => true,
        CURLOPT_HTTPHEADER => ['Authorization: ' . $token, 'Content-Type: application/json'],
    ]);
    if ($body !== null) {
        curl_setopt($curl, CURLOPT_POSTFIELDS, json_encode($body));
    }
    $out = curl_exec($curl);
    $code = curl_getinfo($curl, CURLINFO_HTTP_CODE);
    if ($code < 200 || $code >= 300) {
        fwrite(STDERR, "seed: $method $path: HTTP $code $out\n");
        exit(1);
    }
    return json_decode($out, true);
}

$project = api('POST', 'projects', [
    'name' => 'Tagwise scenario', 'status' => ['name' => 'development'],
    'view_state' => ['name' => 'public'], 'enabled' => true,
])['project']['id'];
foreach (['ana', 'bo'] as $name) {
    api('POST', 'users', [
        'username' => $name, 'password' => "pw-$name-1", 'real_name' => ucfirst($name),
        'email' => "$name@example.com", 'access_level' => ['name' => 'developer'],
        'enabled' => true, 'protected' => false,
    ]);
}

// summary => [handler or null, tags, closed]
$bugs = [
    ['login times out', 'administrator', ['login', 'ldap', 'timeout'], false],
    ['ldap login', 'ana', ['login', 'ldap'], false],
    ['session lost', 'bo', ['login', 'ldap', 'timeout', 'session'], false],
    ['ui crash', 'ana', ['ui', 'crash'], false],
    ['render crash', 'administrator', ['ui', 'crash', 'render'], false],
    ['old login bug', 'administrator', ['login', 'ldap'], true],
    ['nobody on it', null, ['login', 'ldap'], false],
    ['untagged', 'ana', [], false],
    ['csv export', 'bo', ['export', 'csv'], false],
    ['report export', 'administrator', ['export', 'csv', 'report'], false],
    ['will get tags', 'ana', ['qq'], false],
    ['will be deleted', 'bo', ['yy'], false],
];
foreach ($bugs as [$summary, $handler, $tags, $closed]) {
    $issue = [
        'summary' => $summary, 'description' => "The scenario's bug: $summary",
        'category' => ['name' => 'General'], 'project' => ['id' => $project],
        'tags' => array_map(fn($t) => ['name' => $t], $tags),
    ];
    if ($handler !== null) {
        $issue['handler'] = ['name' => $handler];
    }
    $id = api('POST', 'issues', $issue)['issue']['id'];
    if ($closed) {
        // The fields to change, at the top level: wrapped in "issue" they are ignored.
        api('PATCH', "issues/$id", ['status' => ['name' => 'closed']]);
    }
}
echo "seed: " . count($bugs) . " bugs\n";
