!Title (next line)
Two simulated accelerograms, M 6.5 at 20 km, WNA generic rock
!Summary file
accwrite.sum
!Parameter file
../examples/wna-generic-rock.params
!Stem of the SMC file names: up to 5 characters give wna001.smc, wna002.smc, ...
wna
!amag, r (km)
 6.5 20.0
!nsims_total (records simulated), nsims_start (first saved), nsims (how many saved)
 3 2 2
