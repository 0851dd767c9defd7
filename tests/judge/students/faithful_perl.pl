#!/usr/bin/perl
# A student's queue program in Perl, written from the exercise's text
# alone. It reads the whole session, then answers it.
use strict;
use warnings;

binmode STDIN;
binmode STDOUT;
my $data = do { local $/; <STDIN> };
$data = '' unless defined $data;
my $at = 0;
my $out = '';
my @queue = (0) x 5;
my ($front, $rear, $choice) = (0, 0, 0);

# scanf("%d"): skips white space; (value, 1), (undef, 0) or (undef, -1) at the end.
sub read_number {
    pos($data) = $at;
    $data =~ /\G[ \t\n\x0b\f\r]*/gc;
    $at = pos($data) // $at;
    return (undef, -1) if $at >= length $data;
    my $start = $at;
    $at++ if substr($data, $at, 1) =~ /[+-]/;
    pos($data) = $at;
    return (undef, 0) unless $data =~ /\G([0-9]+)/gc;  # a sign, if any, stays consumed
    $at = pos($data);
    return (substr($data, $start, $at - $start) + 0, 1);
}

while (1) {
    $out .= "epilogh 0-6:";
    my ($value, $got) = read_number();
    last if $got < 0;
    if ($got == 0) {
        $out .= sprintf("not integer input i=%d\n", $choice);
        $choice = 1;
    } else {
        $choice = $value;
    }
    $at++ if $at < length $data;    # the character after it, whatever it is
    if ($choice == 0) {
        $front = $rear = 0;
        $out .= "... klhsh DhmiourgiaOura\n";
    } elsif ($choice == 1) {
        $out .= $front == $rear ? "... kenh\n" : "....Mh kenh\n";
    } elsif ($choice == 2) {
        $out .= $front == ($rear + 1) % 5 ? "... gemath\n" : "... Mh gemath\n";
    } elsif ($choice == 3) {
        $out .= "Read input:";
        my ($element, $read) = read_number();
        if ($read != 1) {
            $out .= "no input is read\n";
            next;
        }
        if ($front == ($rear + 1) % 5) {
            $out .= sprintf("%d... oura gemath, den eishx9ei to%d\n", $element, $element);
        } else {
            $queue[$rear] = $element;
            $rear = ($rear + 1) % 5;
            $out .= sprintf("%d... eishx9ei to%d\n", $element, $element);
        }
    } elsif ($choice == 4) {
        if ($front == $rear) {
            $out .= "... oura kenh\n";
        } else {
            $out .= sprintf("%d\n", $queue[$front]);
            $front = ($front + 1) % 5;
        }
    } elsif ($choice == 5) {
        if ($front != $rear) {
            my $i = $front;
            do {
                $out .= sprintf("%d-", $queue[$i]);
                $i = ($i + 1) % 5;
            } while ($i != $rear);
            $out .= "\n";
        }
    } elsif ($choice == 6) {
        $out .= join('', map { sprintf("%d-", $_) } @queue) . "\n";
    } else {
        last;
    }
}
print $out;
